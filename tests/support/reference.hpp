// SPDX-License-Identifier: MIT
// Plain transcriptions of what each function is defined to do: the oracles
// of the tests and the fuzzers.  Written for clarity, not speed (the
// matcher's is exponential in the worst case), and with <ctype.h> calls, so
// they follow the calling thread's locale as the library does.  strncasecmp
// is spelt out too: a sanitizer's own knows only ASCII case.
#ifndef TOVAN_TESTS_REFERENCE_HPP
#define TOVAN_TESTS_REFERENCE_HPP

#include <ctype.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>

#include "library.hpp"

namespace reference {

inline int upper(char c) { return toupper(static_cast<unsigned char>(c)); }
inline int lower(char c) { return tolower(static_cast<unsigned char>(c)); }
inline bool space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Up to n bytes, or up to the first terminator of either string, which is
// compared too: no byte after a terminator is part of its string.
inline bool same_prefix(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
        if (!a[i] || !b[i])
            break;
    }
    return true;
}

// True when some byte lower-cases as the terminator does: the C library's
// strncasecmp() then takes such a byte for the other string's end and reads
// on past that end, so it is no oracle there.
inline bool terminator_folds() {
    for (int c = 1; c < 256; ++c)
        if (tolower(c) == tolower(0))
            return true;
    return false;
}

// The C library's answer to whether a and b compare equal over n bytes: its
// own strncasecmp(), spelt out under a sanitizer, whose own knows only
// ASCII, and in tables where it would read past a terminator.
inline bool libc_equal(const char *a, const char *b, size_t n) {
    return support::sanitized || terminator_folds() ? same_prefix(a, b, n) : strncasecmp(a, b, n) == 0;
}

// The byte 0 is the terminator's, whatever the tables map to it.
inline const char *strichr(const char *s, int c) {
    if (!static_cast<char>(c))
        return nullptr;
    const int want = upper(static_cast<char>(c));
    for (; *s; ++s)
        if (upper(*s) == want)
            return s;
    return nullptr;
}

inline const char *stristrn(const char *h, const char *needle, size_t n) {
    if (!*h || !*needle)
        return nullptr;
    for (const char *at = strichr(h, *needle); at; at = strichr(at + 1, *needle))
        if (same_prefix(at, needle, n))
            return at;
    return nullptr;
}

// The matcher, trying every candidate of every literal run.
inline int stripat_r(const char *text, const char *pat, size_t len, int depth) {
    if (!pat || !text || depth > 15)
        return -1;
    auto exhausted = [&] { return len == 0 || *pat == '\0'; };
    for (;;) {
        if (exhausted())
            return *text ? -1 : 0;
        if (*pat == '*')
            break;
        if (*pat == '?') {
            if (!*text)
                return -1;
            ++text;
            break;
        }
        if (space(*pat)) {
            if (!*text || !space(*text))
                return -1;
            while (*text && space(*text))
                ++text;
            while (!exhausted() && space(*pat))
                ++pat, --len;
            continue;
        }
        if (!*text || upper(*text) != upper(*pat))
            return -1;
        ++text, ++pat, --len;
    }
    for (;;) {
        ++pat, --len;
        if (exhausted())
            return 0;
        if (*pat == '*')
            continue;
        if (*pat == '?') {
            if (!*text)
                return -1;
            ++text;
            continue;
        }
        size_t run = 0;
        while (run < len && pat[run] && pat[run] != '*' && pat[run] != '?')
            ++run;
        // A literal run fits only where the text holds all of its bytes.
        for (const char *c = text; *c; ++c)
            if (upper(*c) == upper(*pat) && strnlen(c, run) == run && same_prefix(c, pat, run) &&
                stripat_r(c + run, pat + run, len - run, depth + 1) == 0)
                return 0;
        return -1;
    }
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
