// SPDX-License-Identifier: MIT
// Case-insensitive search: a byte, and the first place a needle begins.
#include <assert.h>
#include <string.h>

#include "byte_set.hpp"
#include "byte_tests.hpp"
#include "export.hpp"
#include "find.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"

using tovan::CaseTable;
using tovan::LazyLower;

namespace {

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
            members_ = tovan::plain_loops_only() ? too_many : tovan::same_mapping(upper_, want_).list(set_, 8);
        if (members_ == 0)
            return nullptr;  // no byte has that capital
        if (members_ == 1)
            return strchr(s, set_[0]);
        if (members_ != too_many) {
            const char *at = tovan::scan_set<false>(s, set_, members_);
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
    unsigned char set_[8];
};

// The rest of a long haystack: candidates are filtered on the needle's
// second byte as well (a candidate that fails there fails the comparison),
// which in text skips most of them.
__attribute__((noinline)) const char *find_pairs(const CaseTable &upper, const CaseTable &lower,
                                                 const char *s, const char *needle, size_t n) {
    assert(n >= 2 && needle[0] && needle[1]);
#if TOVAN_VECTORS
    if (!tovan::plain_loops_only()) {
        unsigned char firsts[8], seconds[8];
        const int n0 = tovan::same_mapping(upper, upper(needle[0])).list(firsts, 8);
        const int n1 = tovan::same_mapping(lower, lower(needle[1])).list(seconds, 8);
        if (n0 > 0 && n1 > 0) {
            const tovan::Members first(firsts, n0), second(seconds, n1);
            for (;; ++s) {
                s = tovan::scan_pairs(s, first, second);
                if (!*s)
                    return nullptr;
                if (tovan::same_prefix(lower, s, needle, n))
                    return s;
            }
        }
    }
#endif
    const int want = upper(needle[0]);
    for (; *s; ++s)
        if (upper(*s) == want && same_prefix(lower, s, needle, n))
            return s;
    return nullptr;
}

}  // namespace

const char *tovan::find_needle_long(const CaseTable &upper, LazyLower &lazy, const char *s,
                                    const char *needle, size_t n) {
    assert(*needle);
    if (!*s)
        return nullptr;
    const CaseTable &lower = lazy.get();
    // A second byte that lowers as the terminator does agrees with the end
    // of the haystack, where the pair filter never looks.
    if (n >= 2 && needle[1] && lower(needle[1]) != lower('\0'))
        return find_pairs(upper, lower, s, needle, n);
    CapitalFinder candidates(upper, *needle);
    for (const char *at = candidates.next(s); at; at = candidates.next(at + 1))
        if (tovan::same_prefix(lower, at, needle, n))
            return at;
    return nullptr;
}

namespace {

// Any table: the plain loop, then the exact set of bytes with that capital.
__attribute__((noinline)) const char *capital_exact(const CaseTable &upper, const char *s, char c) {
    const char *start = s;
    if (tovan::to_candidate(upper, upper(c), s, start, tovan::plain_scan_bytes))
        return *s ? s : nullptr;
    return *s ? CapitalFinder(upper, c).next(s) : nullptr;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
using tovan::PairTest;

// The first byte in [s, end) that `table` maps to want, or nullptr.  Four
// look-ups a branch: the end is known, so the loop need not stop at each
// byte to ask for the terminator, nor branch on each answer.
inline const char *first_with(const CaseTable &table, int want, const char *s, const char *end) {
    for (; end - s >= 4; s += 4)
        if (unsigned{table(s[0]) == want} | unsigned{table(s[1]) == want} | unsigned{table(s[2]) == want} |
            unsigned{table(s[3]) == want})
            break;
    for (; s < end; ++s)
        if (table(*s) == want)
            return s;
    return nullptr;
}

// The bit in which an ASCII letter and its partner of the other case
// differ, or 0 for any other byte.
unsigned case_bit(int b) { return (static_cast<unsigned>(b) | 0x20) - 'a' < 26 ? 0x20 : 0; }

// True when `table` maps want (1 to 127) and, for a letter, its partner of
// the other case (bit apart) to want.
bool pair_maps(const CaseTable &table, int want, unsigned bit) {
    assert(want > 0 && want < 128);
    return table(static_cast<char>(want)) == want && table(static_cast<char>(want ^ static_cast<int>(bit))) == want;
}

// True when no other byte below 0x80 maps to want: a count over the ASCII
// half of the table, 32 loads.
bool pair_alone(const CaseTable &table, int want, unsigned bit) {
    return tovan::count_mapping(table, want, 0) == (bit ? 2u : 1u);
}

// True when the bytes that `table` maps to want (1 to 127) are want and, for
// a letter, its partner of the other case alone, as in nearly every locale;
// bit is then the bit in which the two differ (0 for a single byte).
bool usual_pair(const CaseTable &table, int want, unsigned &bit) {
    bit = case_bit(want);
    return pair_maps(table, want, bit) && pair_alone(table, want, bit);
}

// Once bytes from 0x80 up no longer need a look each (the scan has passed
// its first few hundred bytes, or met one that was not it): unless one of
// them has that capital after all, the pair alone is exact from s on.
__attribute__((noinline)) const char *capital_rest(const CaseTable &upper, const char *s, char c,
                                                   PairTest<false> pair, bool far) {
    if (tovan::count_mapping(upper, upper(c), 128) != 0)
        return CapitalFinder(upper, c).next(s);
    const char *at = tovan::scan_rest(s, pair, far);
    return *at ? at : nullptr;
}
#endif

// The first byte at or after s with c's capital, or nullptr, for a caller
// that may take the vector paths (plain_loops_only() is false).
//
// An ASCII capital is had, in nearly every locale, by itself and by its
// lower-case letter alone: the scan for that pair starts at once.  Where it
// stops within 16 bytes, the bytes it passed are looked up in the table;
// further on, the ASCII half of the table confirms the pair (32 loads, where
// deriving the set exactly takes 64 and a list).  Bytes from 0x80 up are
// marked for a look in the table as they come; past the first few hundred
// bytes, whether any of them has that capital is asked once.  Any other
// capital, or table, takes the exact path.
#if TOVAN_VECTORS && defined(__GLIBC__)
__attribute__((noinline)) const char *find_capital(const CaseTable &upper, const char *s, char c) {
    const int want = upper(c);
    if (want > 0 && want < 128) {
        const unsigned bit = case_bit(want);
        if (pair_maps(upper, want, bit)) {
            const PairTest<false> pair{static_cast<char>(bit), static_cast<char>(static_cast<unsigned>(want) | bit)};
            const char *far = nullptr;
            const char *at = tovan::scan_near(s, PairTest<true>{pair.bit, pair.both}, far);
            const bool near = at && at - s <= 16;
            if (near) {
                if (const char *p = first_with(upper, want, s, at))
                    return p;
            } else if (!pair_alone(upper, want, bit)) {
                return capital_exact(upper, s, c);
            }
            if (!at)
                return capital_rest(upper, far, c, pair, true);
            if (tovan::byte(*at) < 0x80)
                return *at ? at : nullptr;
            if (upper(*at) == want)
                return at;
            // A byte from 0x80 up that is not it: what follows needs the
            // confirmation that a near stop did without.
            if (near && !pair_alone(upper, want, bit))
                return capital_exact(upper, at + 1, c);
            return capital_rest(upper, at + 1, c, pair, false);
        }
    }
    return capital_exact(upper, s, c);
}
#endif

}  // namespace

#if TOVAN_VECTORS && defined(__GLIBC__)
namespace {

using tovan::InPair;

// How search_ahead() treats bytes from 0x80 up: as candidates not yet
// looked into, as candidates for good (some can be in a set), or not at all.
enum class High { unasked, kept, dropped };

// The candidates of stristrn() filtered on two bytes of the needle: its first
// by capital, and the one `ahead` bytes on by lower case, as strncasecmp()
// compares it (a position that fails there fails the comparison).  Bytes
// from 0x80 up pass both filters at first, to be checked with the rest; at
// the first candidate such a byte begins that fails, the tables are asked
// once whether any such byte can be in either set, and if none can, the
// filters drop them.  A candidate that an ASCII byte begins says nothing
// of those bytes, and the question costs 64 loads.
template <High H>
const char *search_ahead(const CaseTable &upper, const CaseTable &lower, const char *s, const char *needle,
                         size_t n, size_t ahead, unsigned bit0, unsigned bit1) {
    constexpr bool high = H != High::dropped;
    const int first = upper(needle[0]), last = lower(needle[ahead]);
    const InPair<high> by_first(bit0, static_cast<unsigned>(first) | bit0);
    const InPair<high> by_last(bit1, static_cast<unsigned>(last) | bit1);
    for (;; ++s) {
        s = tovan::scan_ahead(s, by_first, by_last, ahead);
        if (!*s)
            return nullptr;
        if (upper(*s) == first && tovan::same_prefix(lower, s, needle, n))
            return s;
        if constexpr (H == High::unasked) {
            if (tovan::byte(*s) < 0x80)
                continue;
            if (tovan::count_mapping(upper, first, 128) == 0 && tovan::count_mapping(lower, last, 128) == 0)
                return search_ahead<High::dropped>(upper, lower, s + 1, needle, n, ahead, bit0, bit1);
            return search_ahead<High::kept>(upper, lower, s + 1, needle, n, ahead, bit0, bit1);
        }
    }
}

}  // namespace
#endif

// With the usual pairs for the needle's first byte and for its last
// compared byte (or the 17th), candidates are filtered on both with vectors;
// a needle compared over n = 0 bytes is found where its first byte is.
// Anything else takes find_needle_long().
const char *tovan::find_needle_vector(const CaseTable &upper, LazyLower &lazy, const char *haystack,
                                      const char *needle, size_t n) {
    assert(*haystack && *needle);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (n == 0)
        return find_capital(upper, haystack, *needle);
    const int want = upper(*needle);
    size_t compared = 1;  // needle bytes the comparison reaches, up to 17
    while (compared < n && compared < 17 && needle[compared])
        ++compared;
    unsigned bit0, bit1;
    if (want > 0 && want < 128 && usual_pair(upper, want, bit0)) {
        const CaseTable &lower = lazy.get();
        // A needle byte that lowers as the terminator does agrees with the
        // end of the haystack, and lets a match end before the byte ahead:
        // no table of glibc's does that, but the filters would miss it.
        bool ends_early = false;
        for (size_t i = 1; i < compared; ++i)
            ends_early |= lower(needle[i]) == lower('\0');
        const int last = lower(needle[compared - 1]);
        if (!ends_early && last > 0 && last < 128 && usual_pair(lower, last, bit1))
            return search_ahead<High::unasked>(upper, lower, haystack, needle, n, compared - 1, bit0, bit1);
    }
#endif
    return find_needle_long(upper, lazy, haystack, needle, n);
}

TOVAN_API char *strichr(const char *s, int c) noexcept {
    const CaseTable upper = CaseTable::upper();
    // The terminator is never a candidate, so searching for 0 finds nothing,
    // even where a table gives some other byte the terminator's capital.
    if (!s || !static_cast<char>(c))
        return nullptr;
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!tovan::plain_loops_only()) {
        // A string that ends in the block holding its first byte or the
        // next (within 17 to 32 bytes, as it is aligned: a word, a name, a
        // short line) takes a plain loop up to that end: confirming a scan's
        // guess would cost more than the loop does in all.
        if (const char *end = tovan::end_nearby(s)) {
            return const_cast<char *>(first_with(upper, upper(static_cast<char>(c)), s, end));
        }
        return const_cast<char *>(find_capital(upper, s, static_cast<char>(c)));
    }
#endif
    return const_cast<char *>(capital_exact(upper, s, static_cast<char>(c)));
}

TOVAN_API char *stristrn(const char *haystack, const char *needle, size_t n) noexcept {
    if (!needle || !haystack || !*haystack || !*needle)
        return nullptr;
    LazyLower lower;
    return const_cast<char *>(tovan::find_needle(CaseTable::upper(), lower, haystack, needle, n));
}
