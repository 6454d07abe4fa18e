// SPDX-License-Identifier: MIT
// The substring search behind stristrn(), shared with the matcher, which
// searches for each literal run of a pattern with tables it already holds.
// Its first loop is here, to be inlined into both; the rest of a long
// haystack is searched in search.cpp.
#ifndef TOVAN_SRC_FIND_HPP
#define TOVAN_SRC_FIND_HPP

#include <assert.h>
#include <stddef.h>

#include "locale_tables.hpp"
#include "scan.hpp"

namespace tovan {

// strncasecmp(a, b, n) == 0: the bytes agree by tolower() up to n bytes or up
// to a terminator they share.  Done here with the table at hand; a
// sanitizer's own strncasecmp knows only ASCII case.  Either terminator ends
// the comparison: a table may lower some byte as it lowers the terminator,
// and glibc's loop would then read on past the end of b.
inline bool same_prefix(const CaseTable &lower, const char *a, const char *b, size_t n) {
    for (; n; --n, ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
        if (!*a || !*b)
            return true;
    }
    return true;
}

// Moves s to the first byte from s on that is the terminator or has the
// capital want, and returns true; or returns false, with s at least `limit`
// bytes past start, if it gets that far first.  The limit is asked once
// every four bytes; no byte after the terminator is read.
inline bool to_candidate(const CaseTable &upper, int want, const char *&s, const char *start, size_t limit) {
    for (; static_cast<size_t>(s - start) < limit; s += 4) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            if (!s[k] || upper(s[k]) == want) {
                s += k;
                return true;
            }
    }
    return false;
}

// find_needle() past its first plain_scan_bytes, from s on.
__attribute__((noinline)) const char *find_needle_long(const CaseTable &upper, LazyLower &lower,
                                                       const char *s, const char *needle, size_t n);

// find_needle_long() with vectors, for the tables nearly every locale has
// (search.cpp); it hands any other to find_needle_long().
__attribute__((noinline)) const char *find_needle_vector(const CaseTable &upper, LazyLower &lower,
                                                         const char *s, const char *needle, size_t n);

// The first place in haystack where the n bytes of needle (or all of it, if
// shorter) agree with it as strncasecmp() sees it, or nullptr.  Both strings
// are non-empty; upper is the current upper-case table.
//
// Candidates are the bytes with the needle's first capital, each search
// resuming one byte after the last (occurrences may overlap); the first whose
// n bytes agree with the needle wins.
//
// A haystack that ends within plain_scan_bytes (a word, a name, most lines)
// takes the plain loop alone: the vector filters cost more to derive and
// confirm than the loop does in all.  Past it, Vectors takes them where the
// build has them; the matcher does without, since its literal runs are
// searched for in names and words.
template <bool Vectors>
inline const char *find_needle_from(const CaseTable &upper, LazyLower &lower, const char *haystack,
                                    const char *needle, size_t n) {
    assert(*haystack && *needle);
    const int want = upper(*needle);
    const char *s = haystack;
    for (; to_candidate(upper, want, s, haystack, plain_scan_bytes); ++s) {
        if (!*s)
            return nullptr;
        if (same_prefix(lower.get(), s, needle, n))
            return s;
    }
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (Vectors && *s && !plain_loops_only())
        return find_needle_vector(upper, lower, s, needle, n);
#endif
    return find_needle_long(upper, lower, s, needle, n);
}

inline const char *find_needle(const CaseTable &upper, LazyLower &lower, const char *haystack,
                               const char *needle, size_t n) {
    return find_needle_from<true>(upper, lower, haystack, needle, n);
}

inline const char *find_needle_plain(const CaseTable &upper, LazyLower &lower, const char *haystack,
                                     const char *needle, size_t n) {
    return find_needle_from<false>(upper, lower, haystack, needle, n);
}

}  // namespace tovan

#endif
