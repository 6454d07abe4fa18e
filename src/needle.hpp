// SPDX-License-Identifier: MIT
// The substring search behind stristrn(), shared with the matcher, which
// searches for each literal run of a pattern with tables it already holds.
// Its first loop is here, to be inlined into both; the rest of a long
// haystack is searched out of line (needle_rest.hpp).
#ifndef TOVAN_SRC_NEEDLE_HPP
#define TOVAN_SRC_NEEDLE_HPP

#include <assert.h>
#include <stddef.h>

#include "capital.hpp"
#include "locale_tables.hpp"
#include "needle_rest.hpp"
#include "prefix.hpp"
#include "scan.hpp"

namespace tovan {

// The bytes the first loop takes of every haystack: a string this short
// (the shortest lines and names) is done before anything else is asked.
constexpr size_t loop_first_bytes = 16;

// Whether the search past the first loop_first_bytes, at s, is to leave
// the loop for the vectors at once: a haystack that goes on for more than
// its next few blocks.  Over the 48 bytes left of the loop's 64, its
// look-ups and branches, one of each a byte and mispredicted at its
// candidates in text, cost more than the filters' set-up does
// (docs/performance.md).
inline bool goes_on_far(const char *s) {
#if TOVAN_VECTORS && defined(__GLIBC__)
    return !plain_loops_only() && !vec::ends_within_five(s);
#else
    (void)s;
    return false;
#endif
}

// The first loop from s, up to `limit` bytes past haystack: true when it
// has decided the search, with its answer (the needle's place, nullptr at
// the terminator, or the rest's answer for a candidate that agrees far),
// false with s at the limit and the haystack going on.
//
// Candidates are the bytes with the needle's first capital, each search
// resuming one byte after the last (occurrences may overlap); the first whose
// n bytes agree with the needle wins.  The loop compares at most
// plain_scan_bytes at a candidate, so that its candidates cost a few KiB at
// worst; a candidate that agrees that far is left to the scans that count
// what they spend.  The usual needle is shorter, and compared in full.
__attribute__((always_inline)) inline bool first_loop(const CaseTable &upper, LazyLower &lower, const char *&s,
                                                      const char *haystack, const char *needle, size_t n,
                                                      size_t limit, const char *&answer) {
    const int want = upper(*needle);
    const bool bounded = n > plain_scan_bytes;
    for (; to_candidate(upper, want, s, haystack, limit); ++s) {
        if (!*s) {
            answer = nullptr;
            return true;
        }
        if (!bounded) {
            if (same_prefix(lower.get(), s, needle, n)) {
                answer = s;
                return true;
            }
            continue;
        }
        if (const int agree = same_prefix_within(lower.get(), s, needle, n, plain_scan_bytes)) {
            answer = agree > 0 ? s : find_needle_rest(upper, lower, s, needle, n, LeftOff::at_long_agreement);
            return true;
        }
    }
    answer = nullptr;
    return !*s;
}

// The first place in haystack where the n bytes of needle (or all of it, if
// shorter) agree with it as strncasecmp() sees it, or nullptr.  Both strings
// are non-empty; upper is the current upper-case table.
//
// A haystack that ends within plain_scan_bytes (a word, a name, most lines)
// takes the plain loop alone: the vector filters cost more to derive and
// confirm than the loop does in all.  Past it, find_needle_rest().  Where
// the vector paths are open, a haystack that goes on past the blocks after
// its first loop_first_bytes leaves the loop there (goes_on_far()).
// Inlined into both callers, whose short strings it serves first.
__attribute__((always_inline)) inline const char *find_needle(const CaseTable &upper, LazyLower &lower,
                                                              const char *haystack, const char *needle, size_t n) {
    assert(*haystack && *needle);
    const char *s = haystack, *answer;
    if (first_loop(upper, lower, s, haystack, needle, n, loop_first_bytes, answer))
        return answer;
    if (!goes_on_far(s) && first_loop(upper, lower, s, haystack, needle, n, plain_scan_bytes, answer))
        return answer;
    return find_needle_rest(upper, lower, s, needle, n, LeftOff::at_limit);
}

}  // namespace tovan

#endif
