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
// confirm than the loop does in all.  Past it, find_needle_rest().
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
            return find_needle_rest(upper, lower, s, needle, n, LeftOff::at_long_agreement);
        }
    }
    if (!*s)
        return nullptr;
    return find_needle_rest(upper, lower, s, needle, n, LeftOff::at_limit);
}

}  // namespace tovan

#endif
