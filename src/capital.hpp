// SPDX-License-Identifier: MIT
// The bytes of a string whose capital is a given one: what strichr() finds,
// and the needle's search finds its candidates by.  The short loops and the
// finder of long strings are here, inline into their callers; the vector
// search that starts with the usual case pair is capital.cpp's.
#ifndef TOVAN_SRC_CAPITAL_HPP
#define TOVAN_SRC_CAPITAL_HPP

#include <assert.h>
#include <stddef.h>
#include <string.h>

#include "byte_set.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"
#include "vector_paths.hpp"

namespace tovan {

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

// The first byte in [s, end) that `table` maps to want, or nullptr.  Four
// look-ups a branch: the end is known, so the loop need not stop at each
// byte to ask for the terminator, nor branch on each answer.
inline const char *find_mapped(const CaseTable &table, int want, const char *s, const char *end) {
    for (; end - s >= 4; s += 4)
        if (unsigned{table(s[0]) == want} | unsigned{table(s[1]) == want} | unsigned{table(s[2]) == want} |
            unsigned{table(s[3]) == want})
            break;
    for (; s < end; ++s)
        if (table(*s) == want)
            return s;
    return nullptr;
}

// Finds, one after another, the bytes whose capital is that of a given byte,
// in a string known to be long: the set of bytes with that capital is
// derived once, at the first search, and searched for with vectors.
class CapitalFinder {
public:
    CapitalFinder(const CaseTable &upper, char c) : upper_(upper), want_(upper(c)) {}

    // The first such byte at or after s, or nullptr at the terminator.
    const char *next(const char *s) {
#if TOVAN_VECTORS
        if (members_ == unknown)
            members_ = plain_loops_only() ? too_many : same_mapping(upper_, want_).list(set_, 8);
        if (members_ == 0)
            return nullptr;  // no byte has that capital
        if (members_ == 1)
            return strchr(s, set_[0]);
        if (members_ != too_many) {
            const char *at = vec::scan_set<false>(s, set_, members_);
            return *at ? at : nullptr;
        }
#endif
        for (; *s; ++s)
            if (upper_(*s) == want_)
                return s;
        return nullptr;
    }

private:
    static constexpr int unknown = -2, too_many = -1;
    CaseTable upper_;
    int want_;
    int members_ = unknown;
    unsigned char set_[8] = {};
};

#if TOVAN_VECTORS && defined(__GLIBC__)
// The bit in which an ASCII letter and its partner of the other case
// differ, or 0 for any other byte.
inline unsigned case_bit(int b) { return (static_cast<unsigned>(b) | 0x20) - 'a' < 26 ? 0x20 : 0; }

// True when `table` maps want (1 to 127) and, for a letter, its partner of
// the other case (bit apart) to want.
inline bool pair_maps(const CaseTable &table, int want, unsigned bit) {
    assert(want > 0 && want < 128);
    return table(static_cast<char>(want)) == want &&
           table(static_cast<char>(want ^ static_cast<int>(bit))) == want;
}

// True when no other byte below 0x80 maps to want: a count over the ASCII
// half of the table, with 32-byte loads where `wide` says the machine has
// them.
inline bool pair_alone(const CaseTable &table, int want, unsigned bit, bool wide = false) {
    return count_mapping(table, want, 0, wide) == (bit ? 2u : 1u);
}

// True when the bytes that `table` maps to want (1 to 127) are want and, for
// a letter, its partner of the other case alone, as in nearly every locale;
// bit is then the bit in which the two differ (0 for a single byte).
inline bool usual_pair(const CaseTable &table, int want, unsigned &bit, bool wide = false) {
    bit = case_bit(want);
    return pair_maps(table, want, bit) && pair_alone(table, want, bit, wide);
}

// The first byte at or after s with c's capital, or nullptr, for a caller
// that may take the vector paths (plain_loops_only() is false).
__attribute__((noinline)) const char *find_capital_vector(const CaseTable &upper, const char *s, char c);
#endif

// The same, for any table and build: the plain loop, then the exact set of
// bytes with that capital.
__attribute__((noinline)) const char *find_capital_exact(const CaseTable &upper, const char *s, char c);

}  // namespace tovan

#endif
