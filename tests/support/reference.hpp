// SPDX-License-Identifier: MIT
// Plain transcriptions of what each function is defined to do: the oracles
// of the tests and the fuzzers.  Written for clarity, not speed (the
// matcher's is exponential in the worst case), and with <ctype.h> calls, so
// they follow the calling thread's locale as the library does.  None of
// them borrows from the library's code: each is read off the manual.
// strncasecmp() is the C library's own, written out only where that one
// cannot answer (under a sanitizer, or tables that fold a byte to the
// terminator).
#ifndef TOVAN_TESTS_REFERENCE_HPP
#define TOVAN_TESTS_REFERENCE_HPP

#include <ctype.h>
#include <locale.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "library.hpp"

namespace reference {

inline int upper(char c) { return toupper(static_cast<unsigned char>(c)); }
inline int lower(char c) { return tolower(static_cast<unsigned char>(c)); }
inline bool space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// strncasecmp(a, b, n) == 0 as the manual has it: each string ends at its
// terminator, and the pairs of bytes are compared by tolower() up to n of
// them or through the first pair that holds a terminator, whichever are
// fewer.  So a byte that lowers as the terminator does agrees with the
// other string's end, and nothing past either end is read.
inline bool folded_equal(const char *a, const char *b, size_t n) {
    const size_t pairs = std::min(n, std::min(strnlen(a, n), strnlen(b, n)) + 1);
    for (size_t i = 0; i < pairs; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// True when some byte lowers as the terminator does: the C library's
// strncasecmp() then takes such a byte in its second string for that
// string's end and reads on past it, so it is no oracle there.  Asked once
// per locale object and thread.
inline bool terminator_folds() {
    auto ask = [] {
        for (int c = 1; c < 256; ++c)
            if (tolower(c) == tolower(0))
                return true;
        return false;
    };
    const locale_t now = uselocale(static_cast<locale_t>(0));
    if (now == LC_GLOBAL_LOCALE)
        return ask();  // setlocale() may change it under us
    thread_local locale_t asked = static_cast<locale_t>(0);
    thread_local bool folds = false;
    if (now != asked) {
        folds = ask();
        asked = now;
    }
    return folds;
}

// Whether strncasecmp(a, b, n) reports equality: the C library's own where
// it can answer, else the manual's reading of it (a sanitizer's runtime
// puts first a strncasecmp that knows only ASCII case).
inline bool libc_equal(const char *a, const char *b, size_t n) {
    return support::sanitized || terminator_folds() ? folded_equal(a, b, n) : strncasecmp(a, b, n) == 0;
}

// The first byte whose capital is that of c's low byte.  The terminator is
// never a match: searching for 0 finds nothing, even where the tables give
// another byte the terminator's capital.
inline const char *strichr(const char *s, int c) {
    const char want = static_cast<char>(c);
    if (want == '\0')
        return nullptr;
    for (size_t i = 0; s[i] != '\0'; ++i)
        if (upper(s[i]) == upper(want))
            return s + i;
    return nullptr;
}

// The candidate scan: each byte with the needle's first capital, left to
// right, the first whose n bytes strncasecmp() calls equal to the needle.
inline const char *stristrn(const char *h, const char *needle, size_t n) {
    if (h[0] == '\0' || needle[0] == '\0')
        return nullptr;
    const char *candidate = strichr(h, needle[0]);
    while (candidate && !libc_equal(candidate, needle, n))
        candidate = strichr(candidate + 1, needle[0]);
    return candidate;
}

// The matcher as its steps read, trying every candidate of every star
// segment in turn.  The pattern ends at its NUL or after len bytes.
inline int stripat_r(const char *text, const char *pat, size_t len, int depth) {
    if (!pat || !text)
        return -1;
    if (depth > 15)
        return -1;
    size_t t = 0, p = 0;  // text and pattern positions
    auto exhausted = [&] { return p == len || pat[p] == '\0'; };
    // Head, compared in place.
    bool wildcard = false;
    while (!exhausted() && !wildcard) {
        const char b = pat[p];
        if (b == '*') {
            wildcard = true;
        } else if (b == '?') {
            if (text[t] == '\0')
                return -1;
            ++t;
            wildcard = true;
        } else if (space(b)) {
            // The text ends at its terminator, whitespace or not.
            if (text[t] == '\0' || !space(text[t]))
                return -1;
            while (text[t] != '\0' && space(text[t]))
                ++t;
            while (!exhausted() && space(pat[p]))
                ++p;
        } else {
            if (text[t] == '\0' || upper(text[t]) != upper(b))
                return -1;
            ++t;
            ++p;
        }
    }
    if (!wildcard)
        return text[t] == '\0' ? 0 : -1;
    // Wildcard part: the pattern stands on a wildcard already dealt with.
    for (;;) {
        ++p;
        if (exhausted())
            return 0;
        if (pat[p] == '*')
            continue;
        if (pat[p] == '?') {
            if (text[t] == '\0')
                return -1;
            ++t;
            continue;
        }
        break;
    }
    size_t end = p + 1;
    while (end != len && pat[end] != '\0' && pat[end] != '*' && pat[end] != '?')
        ++end;
    const size_t run = end - p;
    for (const char *c = stristrn(text + t, pat + p, run); c; c = stristrn(c + 1, pat + p, run)) {
        // A segment fits only bytes of the text, whatever the tables fold
        // to the terminator.
        if (strnlen(c, run) < run)
            continue;
        if (stripat_r(c + run, pat + end, len - end, depth + 1) == 0)
            return 0;
    }
    return -1;
}

inline const char *skipspace(const char *s, const char *stop) {
    while (*s && space(*s) && !(stop && strchr(stop, *s)))
        ++s;
    return s;
}

inline const char *strspace(const char *s) {
    for (; *s; ++s)
        if (space(*s))
            return s;
    return nullptr;
}

// Trims s in place; returns what chopspace() returns.
inline char *chopspace(char *s) {
    size_t len = strlen(s);
    while (len && space(s[len - 1]))
        --len;
    s[len] = '\0';
    return const_cast<char *>(skipspace(s, "\r\n"));
}

}  // namespace reference

#endif
