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
#include "two_way.hpp"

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
            const char *at = tovan::vec::scan_set<false>(s, set_, members_);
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

// After a failed candidate at `at`: true, with the answer, when the scan
// has spent its budget and the linear scan takes the rest.
bool handed_over(tovan::Budget &budget, const CaseTable &upper, const CaseTable &lower, const char *at,
                 size_t compared, const char *needle, size_t n, const char *&answer) {
    if (!budget.spend(at, compared))
        return false;
    bool declined = false;
    answer = tovan::find_needle_linear(upper, lower, at + 1, needle, n, declined);
    return !declined;
}

}  // namespace

const char *tovan::find_needle_linear(const CaseTable &upper, const CaseTable &lower, const char *s,
                                      const char *needle, size_t n, bool &declined) {
    assert(n >= 1 && *needle);
    // A byte that lowers as the terminator does would let an occurrence
    // run past the haystack's end, which the folded scan cannot see.
    unsigned char none[1];
    if (tovan::same_mapping(lower, lower('\0')).list(none, 0) != 0) {
        declined = true;
        return nullptr;
    }
    const int want = upper(*needle);
    const size_t m = strnlen(needle, n);
    if (m < n) {
        // The needle's terminator is compared too: it must meet the
        // haystack's, so only the last m bytes can hold the answer.
        const size_t left = strlen(s);
        if (left < m)
            return nullptr;
        const char *at = s + (left - m);
        return upper(*at) == want && tovan::same_prefix(lower, at, needle, m) ? at : nullptr;
    }
    return tovan::two_way(lower, s, needle, m, [&upper, want](const char *at) { return upper(*at) == want; });
}

const char *tovan::find_needle_costly(const CaseTable &upper, LazyLower &lazy, const char *s, const char *needle,
                                      size_t n) {
    assert(*s);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!tovan::plain_loops_only())
        return find_needle_vector(upper, lazy, s, needle, n);
#endif
    bool declined = false;
    const char *at = find_needle_linear(upper, lazy.get(), s, needle, n, declined);
    return declined ? find_needle_long(upper, lazy, s, needle, n) : at;
}

const char *tovan::find_needle_long(const CaseTable &upper, LazyLower &lazy, const char *s,
                                    const char *needle, size_t n) {
    assert(*needle);
    if (!*s)
        return nullptr;
    const CaseTable &lower = lazy.get();
    Budget budget(s);
    CapitalFinder candidates(upper, *needle);
    for (const char *at = candidates.next(s); at; at = candidates.next(at + 1)) {
        size_t compared;
        if (tovan::same_prefix(lower, at, needle, n, compared))
            return at;
        const char *answer;
        if (handed_over(budget, upper, lower, at, compared, needle, n, answer))
            return answer;
    }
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
            const char *at = tovan::vec::scan_near(s, PairTest<true>{pair.bit, pair.both}, far);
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

// Whether the filters take AVX2: asked once the vector part of a call has
// passed its first few hundred bytes, where a short haystack would pay the
// question and the switch for little.
class Width {
public:
    explicit Width(const char *start) : from_(start + 512) {}
    // The 16-byte blocks to scan from s before asking; 0 once it is time.
    size_t narrow_blocks(const char *s) const {
        return asked_ || s >= from_ ? 0 : static_cast<size_t>(from_ - s) / tovan::vec::block_bytes + 1;
    }
    bool wide() {
        if (!asked_) {
            wide_ = tovan::wide_scans();
            asked_ = true;
        }
        return wide_;
    }

private:
    const char *from_;
    bool asked_ = false, wide_ = false;
};

// scan_ahead(), with AVX2 once the haystack has proved long.
template <class First, class Second>
const char *ahead_scan(Width &width, const char *s, const First &first, const Second &second, size_t ahead) {
    if (const size_t blocks = width.narrow_blocks(s)) {
        const char *rest = nullptr;
        if (const char *at = tovan::vec::scan_ahead(s, first, second, ahead, blocks, &rest))
            return at;
        s = rest;
    }
#if TOVAN_AVX2
    if (width.wide())
        return tovan::avx2::scan_ahead_long(s, first, second, ahead);
#endif
    return tovan::vec::scan_ahead(s, first, second, ahead);
}

// scan_apart(), likewise.
const char *apart_scan(Width &width, const char *s, const tovan::Members &first, const tovan::Members &second,
                       size_t k) {
    if (const size_t blocks = width.narrow_blocks(s)) {
        const char *rest = nullptr;
        if (const char *at = tovan::vec::scan_apart(s, first, second, k, blocks, &rest))
            return at;
        if (!rest)
            return nullptr;  // the terminator
        s = rest;
    }
#if TOVAN_AVX2
    if (width.wide())
        return tovan::avx2::scan_apart<true>(s, first, second, k);
#endif
    return tovan::vec::scan_apart(s, first, second, k);
}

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
                         size_t n, size_t ahead, unsigned bit0, unsigned bit1, tovan::Budget &budget,
                         Width &width) {
    constexpr bool high = H != High::dropped;
    const int first = upper(needle[0]), last = lower(needle[ahead]);
    const InPair<high> by_first(bit0, static_cast<unsigned>(first) | bit0);
    const InPair<high> by_last(bit1, static_cast<unsigned>(last) | bit1);
    for (;; ++s) {
        s = ahead_scan(width, s, by_first, by_last, ahead);
        if (!*s)
            return nullptr;
        size_t compared = 0;
        if (upper(*s) == first) {
            if (tovan::same_prefix(lower, s, needle, n, compared))
                return s;
            const char *answer;
            if (handed_over(budget, upper, lower, s, compared, needle, n, answer))
                return answer;
        }
        if constexpr (H == High::unasked) {
            if (tovan::byte(*s) < 0x80)
                continue;
            if (tovan::count_mapping(upper, first, 128) == 0 && tovan::count_mapping(lower, last, 128) == 0)
                return search_ahead<High::dropped>(upper, lower, s + 1, needle, n, ahead, bit0, bit1, budget, width);
            return search_ahead<High::kept>(upper, lower, s + 1, needle, n, ahead, bit0, bit1, budget, width);
        }
    }
}

// The candidates filtered on the sets of bytes with the needle's first
// capital and with the lower case of its byte k (1 or more) on, whatever
// bytes these are.
const char *search_apart(const CaseTable &upper, const CaseTable &lower, const char *s, const char *needle,
                         size_t n, size_t k, const tovan::Members &first, const tovan::Members &second) {
    // An occurrence holds at least k + 1 bytes; the scan wants the k
    // before its first look ahead to be the haystack's.
    if (strnlen(s, k) < k)
        return nullptr;
    tovan::Budget budget(s);
    Width width(s);
    // The places up to the first whose byte k on begins a 32-byte block, at
    // least 32 bytes on, are tried one by one: the vector scans then look
    // back no further than where they start, nor past s once restarted.
    const int want = upper(*needle), other = lower(needle[k]);
    const uintptr_t lead = reinterpret_cast<uintptr_t>(s + k + 32);
    for (const char *head = s + 32 + ((0u - lead) & 31); s < head; ++s) {
        if (!s[k])
            return nullptr;
        size_t compared;
        if (upper(*s) != want || lower(s[k]) != other)
            continue;
        if (tovan::same_prefix(lower, s, needle, n, compared))
            return s;
        const char *answer;
        if (handed_over(budget, upper, lower, s, compared, needle, n, answer))
            return answer;
    }
    for (;; ++s) {
        s = apart_scan(width, s, first, second, k);
        if (!s)
            return nullptr;
        size_t compared;
        if (tovan::same_prefix(lower, s, needle, n, compared))
            return s;
        const char *answer;
        if (handed_over(budget, upper, lower, s, compared, needle, n, answer))
            return answer;
    }
}

// Which byte of the needle the candidates are filtered on besides the
// first: one whose lower case differs from the first's, or a run of the
// first byte would pass at every position; an ASCII one if there is one,
// as its case pair is tested without the tables; the latest of the first
// 17 (bytes that far apart follow each other least in text), else the
// first further on.  Only bytes before any that lowers as the terminator
// does count, since an occurrence may end at such a byte.  0 when the
// needle has no second byte to filter on.
size_t filter_byte(const CaseTable &lower, const char *needle, size_t n) {
    const int first = lower(needle[0]), end = lower('\0');
    size_t near_ascii = 0, near_any = 0, last = 0;
    size_t i = 1;
    for (; i < n && i <= 16 && needle[i]; ++i) {
        const int b = lower(needle[i]);
        if (b == end)
            return near_ascii ? near_ascii : near_any ? near_any : last;
        last = i;
        if (b != first) {
            near_any = i;
            if (b > 0 && b < 128)
                near_ascii = i;
        }
    }
    if (near_ascii)
        return near_ascii;
    for (; i < n && needle[i]; ++i) {
        const int b = lower(needle[i]);
        if (b == end)
            break;
        if (b != first && b > 0 && b < 128)
            return i;
    }
    return near_any ? near_any : last;
}

}  // namespace
#endif

// Candidates are filtered with vectors on two bytes of the needle: its
// first by capital and one further on by lower case (filter_byte()), with
// the usual pairs where both have them, else with the sets the tables
// give; a needle compared over n = 0 bytes is found where its first byte
// is.  Anything else takes find_needle_long().
const char *tovan::find_needle_vector(const CaseTable &upper, LazyLower &lazy, const char *haystack,
                                      const char *needle, size_t n) {
    assert(*haystack && *needle);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (n == 0)
        return find_capital(upper, haystack, *needle);
    const CaseTable &lower = lazy.get();
    const size_t k = filter_byte(lower, needle, n);
    if (k == 0)
        return find_needle_long(upper, lazy, haystack, needle, n);
    const int want = upper(*needle), other = lower(needle[k]);
    unsigned bit0, bit1;
    if (k <= 16 && want > 0 && want < 128 && other > 0 && other < 128 && usual_pair(upper, want, bit0) &&
        usual_pair(lower, other, bit1)) {
        Budget budget(haystack);
        Width width(haystack);
        return search_ahead<High::unasked>(upper, lower, haystack, needle, n, k, bit0, bit1, budget, width);
    }
    unsigned char firsts[8], seconds[8];
    const int n0 = tovan::same_mapping(upper, want).list(firsts, 8);
    const int n1 = tovan::same_mapping(lower, other).list(seconds, 8);
    if (n0 > 0 && n1 > 0)
        return search_apart(upper, lower, haystack, needle, n, k, tovan::Members(firsts, n0),
                            tovan::Members(seconds, n1));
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
        if (const char *end = tovan::vec::end_nearby(s)) {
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
