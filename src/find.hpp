// SPDX-License-Identifier: MIT
// The substring search behind stristrn(), shared with the matcher, which
// searches for each literal run of a pattern with tables it already holds.
// Its first loop is here, to be inlined into both; the rest of a long
// haystack is searched in search.cpp.
#ifndef TOVAN_SRC_FIND_HPP
#define TOVAN_SRC_FIND_HPP

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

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

// same_prefix(), telling on failure how many bytes it compared.
inline bool same_prefix(const CaseTable &lower, const char *a, const char *b, size_t n, size_t &compared) {
    for (size_t i = 0; i < n; ++i) {
        if (lower(a[i]) != lower(b[i])) {
            compared = i + 1;
            return false;
        }
        if (!a[i] || !b[i])
            return true;
    }
    return true;
}

// same_prefix() over at most `bound` of the n bytes: 1 when they agree over
// all n, 0 when they differ, -1 when the first `bound` agree and the
// comparison would go on.
inline int same_prefix_within(const CaseTable &lower, const char *a, const char *b, size_t n, size_t bound) {
    const size_t m = n < bound ? n : bound;
    for (size_t i = 0; i < m; ++i) {
        if (lower(a[i]) != lower(b[i]))
            return 0;
        if (!a[i] || !b[i])
            return 1;
    }
    return m == n ? 1 : -1;
}

// What the candidate scan may spend on comparing: a few KiB, and twice the
// bytes it has passed, each candidate counted as the bytes it compared and
// as many again as the scan's restart costs.  Past that, the rest of the
// haystack goes to a scan that is linear whatever the needle.
constexpr size_t candidate_allowance = 4096;
constexpr size_t candidate_restart = 16;

class Budget {
public:
    explicit Budget(const char *start) : start_(start) {}
    // Counts a failed candidate at `at`; true, once, when the scan should
    // hand over.
    bool spend(const char *at, size_t compared) {
        if (spent_ == SIZE_MAX)
            return false;
        spent_ += compared + candidate_restart;
        if (spent_ <= candidate_allowance + 2 * static_cast<size_t>(at - start_))
            return false;
        spent_ = SIZE_MAX;
        return true;
    }

private:
    const char *start_;
    size_t spent_ = 0;  // SIZE_MAX once handed over
};

// The first place from s on where the needle is found, for a candidate scan
// that has spent its budget: in linear time where the tables allow (only
// the terminator lowers as the terminator does), or nullptr with *declined
// set where they do not, and the caller's scan goes on unbounded.  n >= 1.
__attribute__((noinline)) const char *find_needle_linear(const CaseTable &upper, const CaseTable &lower,
                                                         const char *s, const char *needle, size_t n,
                                                         bool &declined);

// find_needle() from s on, once its first loop has met a candidate that
// agrees too far to be compared there: the vector filters may still pass
// the rest at their speed, with a budget of their own; else the linear
// scan.
__attribute__((noinline)) const char *find_needle_costly(const CaseTable &upper, LazyLower &lower,
                                                         const char *s, const char *needle, size_t n);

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

// find_needle() past its first plain_scan_bytes, from s on: candidates by
// capital alone, for any table and build.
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
// confirm than the loop does in all.  Past it, the vector filters where the
// build has them.  Whichever scan finds the candidates, they may cost no
// more than their Budget: a needle that agrees with the haystack far into
// itself at many places hands the rest to find_needle_linear().
// Inlined into both callers, whose short strings it serves first.
__attribute__((always_inline)) inline const char *find_needle(const CaseTable &upper, LazyLower &lower,
                                                             const char *haystack, const char *needle, size_t n) {
    assert(*haystack && *needle);
    const int want = upper(*needle);
    const char *s = haystack;
    // The loop compares at most plain_scan_bytes at a candidate, so that
    // its candidates cost a few KiB at worst; a candidate that agrees that
    // far is left to the scans that count what they spend.  The usual
    // needle is shorter, and compared in full.
    const bool bounded = n > plain_scan_bytes;
    for (; to_candidate(upper, want, s, haystack, plain_scan_bytes); ++s) {
        if (!*s)
            return nullptr;
        if (!bounded) {
            if (same_prefix(lower.get(), s, needle, n))
                return s;
            continue;
        }
        if (const int agree = same_prefix_within(lower.get(), s, needle, n, plain_scan_bytes)) {
            if (agree > 0)
                return s;
            return find_needle_costly(upper, lower, s, needle, n);
        }
    }
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (*s && !plain_loops_only())
        return find_needle_vector(upper, lower, s, needle, n);
#endif
    return find_needle_long(upper, lower, s, needle, n);
}

}  // namespace tovan

#endif
