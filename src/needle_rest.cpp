// SPDX-License-Identifier: MIT
// The needle's search past find_needle()'s first loop (needle_rest.hpp):
//
//   find_needle_rest()
//     find_needle_vector()         vectors, filtering on two bytes of the
//                                  needle (filter_byte()):
//       find_needle_by_pairs()     the usual case pairs, or pairs the tables
//                                  give, ScanWidth::scan_ahead();
//                                  its second byte changed by a Sample where
//                                  it lets too many candidates through
//       find_needle_by_sets()      the sets the tables give, ScanWidth::scan_apart()
//       find_capital_vector()      n = 0: where the first byte is (capital.cpp)
//     find_needle_by_capital()     any table and build: CapitalFinder (capital.hpp)
//   at every candidate, Candidates::decide(): same_prefix() (prefix.hpp), and
//   once the candidates have cost their Budget, find_needle_linear() takes
//   the rest: two_way() (two_way.hpp).
#include "needle_rest.hpp"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "byte_set.hpp"
#include "byte_tests.hpp"
#include "capital.hpp"
#include "group_hits.hpp"
#include "locale_tables.hpp"
#include "prefix.hpp"
#include "scan.hpp"
#include "two_way.hpp"

using tovan::CaseTable;
using tovan::LazyLower;

namespace {

// What the candidate scan may spend on comparing: a few KiB, and twice the
// bytes it has passed, each candidate counted as the bytes it compared and
// as many again as the scan's restart costs.  Past that, the rest of the
// haystack goes to a scan that is linear whatever the needle.
constexpr size_t candidate_allowance = 4096;
constexpr size_t candidate_restart = 16;

class Budget {
public:
    explicit Budget(const char *start) : start_(start) {}
    // Counts a failed candidate at `at`; true, the one time the total
    // passes the allowance, when the scan should hand over.
    bool overspent(const char *at, size_t compared) {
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
                                                         bool &declined) {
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

// The candidates of one search, each compared with the needle, and what
// they have cost: the one place that compares a candidate, counts it
// against the budget and hands over.
class Candidates {
public:
    Candidates(const CaseTable &upper, const CaseTable &lower, const char *needle, size_t n, const char *start)
        : upper_(upper), lower_(lower), needle_(needle), n_(n), budget_(start) {}

    // True when the search ends at the candidate `at`, with its answer: the
    // needle is there, or the budget is spent and the linear scan has found
    // the answer in the rest.  False when the search goes on past `at`.
    // With Blocks (the vector paths), 16 bytes are compared at a time.
    template <bool Blocks = false>
    __attribute__((always_inline)) bool decide(const char *at, const char *&answer) {
        size_t compared;
        if (Blocks ? same_blocks(at, compared) : tovan::same_prefix(lower_, at, needle_, n_, compared)) {
            answer = at;
            return true;
        }
        return budget_.overspent(at, compared) && hand_over(at + 1, answer);
    }

private:
    bool same_blocks(const char *at, size_t &compared) const {
#if TOVAN_VECTORS && defined(__GLIBC__)
        return tovan::same_prefix_blocks(lower_, at, needle_, n_, compared);
#else
        return tovan::same_prefix(lower_, at, needle_, n_, compared);
#endif
    }

    bool hand_over(const char *from, const char *&answer) const {
        bool declined = false;
        answer = find_needle_linear(upper_, lower_, from, needle_, n_, declined);
        return !declined;
    }

    CaseTable upper_, lower_;
    const char *needle_;
    size_t n_;
    Budget budget_;
};

// Candidates by capital alone, for any table and build.
const char *find_needle_by_capital(const CaseTable &upper, LazyLower &lazy, const char *s, const char *needle,
                                   size_t n) {
    assert(*needle);
    if (!*s)
        return nullptr;
    const CaseTable &lower = lazy.get();
    Candidates candidates(upper, lower, needle, n, s);
    tovan::CapitalFinder capitals(upper, *needle);
    for (const char *at = capitals.next(s); at; at = capitals.next(at + 1)) {
        const char *answer;
        if (candidates.decide(at, answer))
            return answer;
    }
    return nullptr;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
using tovan::PairOnly;

// The scans that filter candidates, 16 bytes at a time near the start and
// in the widest blocks the machine has (AVX-512BW, AVX2) once the haystack
// has proved long: which it has is asked once the vector part of a call has
// passed its first few hundred bytes, where a short haystack would pay the
// question and the switch for little.  A wide scan_apart() looks back up to
// a block less a byte before where it starts: it is only to be had from a
// ScanWidth that asks, whose wide scans start past those first bytes, which
// are the haystack's.
class ScanWidth {
public:
    explicit ScanWidth(const char *start) : from_(start + 512) {}
    // For a call that has asked already (wide_scans()), and goes wide at once:
    // for scan_ahead(), which looks only ahead.
    ScanWidth(const char *start, tovan::Width wide) : from_(start), asked_(true), wide_(wide) {}

    // tovan::vec::scan_ahead(), at the width of the moment.  The wide scans
    // hand back a group's hits one by one, from s on; they stay good when
    // the caller changes its tests (the Sample, the question of bytes from
    // 0x80 up), as every test the search takes passes every occurrence of
    // the needle.
    template <class First, class Second>
    const char *scan_ahead(const char *s, const First &first, const Second &second, size_t ahead) {
        if (held_.held()) {
            while (const char *at = held_.next())
                if (at >= s)
                    return at;
            if (s < held_.end())
                s = held_.end();
            held_.drop();
        }
        if (const size_t blocks = narrow_blocks(s)) {
            const char *rest = nullptr;
            if (const char *at = tovan::vec::scan_ahead(s, first, second, ahead, blocks, &rest))
                return at;
            s = rest;
        }
#if TOVAN_AVX512
        if (wide() == tovan::Width::avx512)
            return tovan::avx512::scan_ahead_long(s, first, second, ahead, held_);
#endif
#if TOVAN_AVX2
        if (wide() == tovan::Width::avx2)
            return tovan::avx2::scan_ahead_long(s, first, second, ahead, held_);
#endif
        return tovan::vec::scan_ahead(s, first, second, ahead);
    }

    // tovan::vec::scan_apart(), likewise.
    const char *scan_apart(const char *s, const tovan::Members &first, const tovan::Members &second, size_t k) {
        if (const size_t blocks = narrow_blocks(s)) {
            const char *rest = nullptr;
            if (const char *at = tovan::vec::scan_apart(s, first, second, k, blocks, &rest))
                return at;
            if (!rest)
                return nullptr;  // the terminator
            s = rest;
        }
#if TOVAN_AVX512
        if (wide() == tovan::Width::avx512)
            return tovan::avx512::scan_apart<true>(s, first, second, k);
#endif
#if TOVAN_AVX2
        if (wide() == tovan::Width::avx2)
            return tovan::avx2::scan_apart<true>(s, first, second, k);
#endif
        return tovan::vec::scan_apart(s, first, second, k);
    }

private:
    // The 16-byte blocks to scan from s before asking; 0 once it is time.
    size_t narrow_blocks(const char *s) const {
        return asked_ || s >= from_ ? 0 : static_cast<size_t>(from_ - s) / tovan::vec::block_bytes + 1;
    }
    tovan::Width wide() {
        if (!asked_) {
            wide_ = tovan::wide_scans();
            asked_ = true;
        }
        return wide_;
    }

    const char *from_;
    bool asked_ = false;
    tovan::Width wide_ = tovan::Width::narrow;
    tovan::GroupHits held_;
};

// The bytes one filter of find_needle_by_pairs() passes: those that read
// `both` with `bit` set, two bytes one bit apart (an ASCII letter and its
// capital, or a pair the tables give), or a single byte (bit 0).
struct Pair {
    unsigned bit, both;
};

// How find_needle_by_pairs() treats bytes from 0x80 up: as candidates not yet
// looked into, as candidates for good (some can be in a set), or not at all.
enum class High { unasked, kept, dropped };

// A second filter byte that passes this many failed candidates within
// sample_bytes (one in 4 KiB or more) is looked into, over as many more:
// a few are enough to tell a byte that recurs with the phrase from one
// that does not, and a choice that proves wrong is sampled again as soon.
constexpr unsigned sample_candidates = 8;
constexpr size_t sample_bytes = 32768;

// What the pair scan has met at its failed candidates: how often each of
// the needle's first 17 bytes was there at its offset, and how often each
// byte value was anywhere among them.  A needle cut from text passes its
// two filter bytes wherever the phrase around them recurs; the byte of it
// that the recurring phrase least often holds is the one to filter on
// instead, and of those the sample never met, the one rarest in the text
// it read ('q' rather than 't').  The candidates are only counted until
// they prove many, so that a filter that does well pays next to nothing.
// It lives in the call alone.
class Sample {
public:
    explicit Sample(const char *since) : since_(since) {}

    // Counts the failed candidate at `at`; true when the byte to filter on
    // from after `at` has changed, to `ahead`, with bit its case bit.
    __attribute__((always_inline)) bool changed(const CaseTable &lower, const char *at, const char *needle,
                                                size_t n, size_t &ahead, unsigned &bit) {
        if (sampling_)
            return take(lower, at, needle, ahead, bit);
        if (++taken_ == sample_candidates)
            begin(lower, at, needle, n);
        return false;
    }

private:
    __attribute__((noinline)) void begin(const CaseTable &lower, const char *at, const char *needle, size_t n) {
        sampling_ = static_cast<size_t>(at - since_) < sample_bytes;
        taken_ = 0;
        since_ = at;
        if (sampling_)
            for (unsigned short &c : met_)
                c = 0;
        if (sampling_ && !reach_) {
            // Only bytes before any that lowers as the terminator does
            // count, as in filter_byte(): an occurrence may end there.
            const int end = lower('\0');
            while (reach_ < 16 && reach_ + 1 < n && needle[reach_ + 1] && lower(needle[reach_ + 1]) != end)
                ++reach_;
        }
    }

    __attribute__((noinline)) bool take(const CaseTable &lower, const char *at, const char *needle, size_t &ahead,
                                        unsigned &bit) {
        for (size_t i = 1; i <= reach_ && at[i]; ++i) {
            const int b = lower(at[i]);
            seen_[i] += b == lower(needle[i]);
            ++met_[tovan::byte(static_cast<char>(b))];
        }
        if (++taken_ < sample_candidates)
            return false;
        // The least seen; of those, the least met; of those, the latest.
        size_t best = ahead;
        for (size_t i = 1; i <= reach_; ++i)
            if (seen_[i] < seen_[best] ||
                (seen_[i] == seen_[best] && met(lower, needle[i]) <= met(lower, needle[best])))
                best = i;
        // A byte is taken only where it would have passed a quarter of the
        // candidates or fewer, so that the noise of the sample does not make
        // the scan change back and forth.
        const int b = lower(needle[best]);
        unsigned best_bit = 0;
        const bool change = best != ahead && 4 * seen_[best] <= taken_ && b > 0 && b < 128 &&
                            tovan::usual_pair(lower, b, best_bit);
        if (change) {
            ahead = best;
            bit = best_bit;
        }
        sampling_ = false;
        taken_ = 0;
        since_ = at;
        for (unsigned &c : seen_)
            c = 0;
        return change;
    }

    unsigned met(const CaseTable &lower, char c) const { return met_[tovan::byte(static_cast<char>(lower(c)))]; }

    const char *since_;
    size_t reach_ = 0;
    unsigned taken_ = 0;
    bool sampling_ = false;
    unsigned seen_[17] = {};
    unsigned short met_[256];  // cleared when a sample begins
};

// The candidates of stristrn() filtered on two bytes of the needle: its first
// by capital, and the one `ahead` bytes on by lower case, as strncasecmp()
// compares it (a position that fails there fails the comparison).  Bytes
// from 0x80 up pass both filters at first, to be checked with the rest; at
// the first candidate such a byte begins that fails, the tables are asked
// once whether any such byte can be in either set, and if none can, the
// filters drop them.  A candidate that an ASCII byte begins says nothing
// of those bytes, and the question costs 64 loads.  Where the second byte
// lets through too many candidates, the Sample chooses another; any byte
// of the needle with the usual case pair keeps every occurrence.
template <High H>
const char *find_needle_by_pairs(const CaseTable &upper, const CaseTable &lower, const char *s, const char *needle,
                                 size_t n, size_t ahead, Pair p0, Pair p1, Candidates &candidates,
                                 ScanWidth &width, Sample &sample) {
    constexpr bool high = H != High::dropped;
    const int first = upper(needle[0]);
    const PairOnly<high> by_first(p0.bit, p0.both);
    for (;;) {
        const int last = lower(needle[ahead]);
        const PairOnly<high> by_last(p1.bit, p1.both);
        for (;; ++s) {
            s = width.scan_ahead(s, by_first, by_last, ahead);
            if (!*s)
                return nullptr;
            const char *answer;
            if (upper(*s) == first) {
                if (candidates.decide<true>(s, answer))
                    return answer;
                if (sample.changed(lower, s, needle, n, ahead, p1.bit)) {
                    p1.both = static_cast<unsigned>(lower(needle[ahead])) | p1.bit;
                    ++s;
                    break;
                }
                continue;
            }
            if constexpr (H == High::unasked) {
                if (tovan::byte(*s) < 0x80)
                    continue;
                if (tovan::count_mapping(upper, first, 128) == 0 && tovan::count_mapping(lower, last, 128) == 0)
                    return find_needle_by_pairs<High::dropped>(upper, lower, s + 1, needle, n, ahead, p0, p1,
                                                               candidates, width, sample);
                return find_needle_by_pairs<High::kept>(upper, lower, s + 1, needle, n, ahead, p0, p1, candidates,
                                                        width, sample);
            }
        }
        // The new second byte may have partners from 0x80 up that the
        // dropping filters would miss.
        if constexpr (H == High::dropped) {
            if (tovan::count_mapping(lower, lower(needle[ahead]), 128) != 0)
                return find_needle_by_pairs<High::kept>(upper, lower, s, needle, n, ahead, p0, p1, candidates,
                                                        width, sample);
        }
    }
}

// The candidates filtered on the sets of bytes with the needle's first
// capital and with the lower case of its byte k (1 or more) on, whatever
// bytes these are.
const char *find_needle_by_sets(const CaseTable &upper, const CaseTable &lower, const char *s, const char *needle,
                                size_t n, size_t k, const tovan::Members &first, const tovan::Members &second) {
    // An occurrence holds at least k + 1 bytes; the scan wants the k
    // before its first look ahead to be the haystack's.
    if (strnlen(s, k) < k)
        return nullptr;
    Candidates candidates(upper, lower, needle, n, s);
    ScanWidth width(s);
    const char *answer;
    // The places up to the first whose byte k on begins a 32-byte block, at
    // least 32 bytes on, are tried one by one: the vector scans then look
    // back no further than where they start, nor past s once restarted.
    const int want = upper(*needle), other = lower(needle[k]);
    const uintptr_t lead = reinterpret_cast<uintptr_t>(s + k + 32);
    for (const char *head = s + 32 + ((0u - lead) & 31); s < head; ++s) {
        if (!s[k])
            return nullptr;
        if (upper(*s) == want && lower(s[k]) == other && candidates.decide<true>(s, answer))
            return answer;
    }
    for (;; ++s) {
        s = width.scan_apart(s, first, second, k);
        if (!s)
            return nullptr;
        if (candidates.decide<true>(s, answer))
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
// needle has no second byte to filter on.  It runs once a call, so it is
// written to look up few bytes: those up to the stop four a branch, then
// from the latest down, where the usual needle has its byte at once.
size_t filter_byte(const CaseTable &lower, const char *needle, size_t n) {
    const int first = lower(needle[0]), end = lower('\0');
    const size_t near = strnlen(needle, n < 17 ? n : 17);
    const char *at = tovan::find_mapped(lower, end, needle + 1, needle + near);
    const size_t stop = at ? static_cast<size_t>(at - needle) : near;
    for (size_t i = stop - 1; i >= 1; --i) {
        const int b = lower(needle[i]);
        if (b != first && b > 0 && b < 128)
            return i;
    }
    if (stop == 17) {
        for (size_t i = 17; i < n && needle[i]; ++i) {
            const int b = lower(needle[i]);
            if (b == end)
                break;
            if (b != first && b > 0 && b < 128)
                return i;
        }
    }
    size_t i = stop - 1;
    while (i >= 1 && lower(needle[i]) == first)
        --i;
    return i >= 1 ? i : stop - 1;
}

// The pair filter for a set of bytes the tables give, where it is one:
// a single byte, or two that differ in one bit.
bool pair_of(const unsigned char *set, int count, Pair &pair) {
    if (count == 1 || (count == 2 && tovan::one_bit(set[0] ^ set[1]))) {
        pair.bit = count == 2 ? static_cast<unsigned>(set[0] ^ set[1]) : 0;
        pair.both = set[0] | pair.bit;
        return true;
    }
    return false;
}

// Candidates are filtered with vectors on two bytes of the needle: its
// first by capital and one further on by lower case (filter_byte()), with
// the usual pairs where both have them; else with the sets the tables give,
// by the pair scan still where each set is a pair of its own (É and é in
// Latin-9), by sets where not.  A needle compared over n = 0 bytes is found
// where its first byte is.  Anything else takes find_needle_by_capital().
const char *find_needle_vector(const CaseTable &upper, LazyLower &lazy, const char *haystack, const char *needle,
                               size_t n) {
    assert(*haystack && *needle);
    if (n == 0)
        return tovan::find_capital_vector(upper, haystack, *needle);
    const CaseTable &lower = lazy.get();
    const size_t k = filter_byte(lower, needle, n);
    if (k == 0)
        return find_needle_by_capital(upper, lazy, haystack, needle, n);
    const int want = upper(*needle), other = lower(needle[k]);
    // The two counts of usual_pair() are most of what a short search pays
    // before it scans: worth the question of the widest blocks at once.  The
    // counts are AVX2's, which a machine with AVX-512 has too.
    const tovan::Width wide = tovan::wide_scans();
    const bool counts_wide = wide != tovan::Width::narrow;
    Pair p0, p1;
    if (k <= 16 && want > 0 && want < 128 && other > 0 && other < 128 &&
        tovan::usual_pair(upper, want, p0.bit, counts_wide) &&
        tovan::usual_pair(lower, other, p1.bit, counts_wide)) {
        p0.both = static_cast<unsigned>(want) | p0.bit;
        p1.both = static_cast<unsigned>(other) | p1.bit;
        Candidates candidates(upper, lower, needle, n, haystack);
        ScanWidth width(haystack, wide);
        Sample sample(haystack);
        return find_needle_by_pairs<High::unasked>(upper, lower, haystack, needle, n, k, p0, p1, candidates, width,
                                                   sample);
    }
    unsigned char firsts[8], seconds[8];
    const int n0 = tovan::same_mapping(upper, want).list(firsts, 8);
    const int n1 = tovan::same_mapping(lower, other).list(seconds, 8);
    if (k <= 16 && pair_of(firsts, n0, p0) && pair_of(seconds, n1, p1)) {
        // The sets are whole: no byte from 0x80 up needs a look.
        Candidates candidates(upper, lower, needle, n, haystack);
        ScanWidth width(haystack, wide);
        Sample sample(haystack);
        return find_needle_by_pairs<High::dropped>(upper, lower, haystack, needle, n, k, p0, p1, candidates, width,
                                                   sample);
    }
    if (n0 > 0 && n1 > 0)
        return find_needle_by_sets(upper, lower, haystack, needle, n, k, tovan::Members(firsts, n0),
                                   tovan::Members(seconds, n1));
    return find_needle_by_capital(upper, lazy, haystack, needle, n);
}
#endif

}  // namespace

const char *tovan::find_needle_rest(const CaseTable &upper, LazyLower &lower, const char *s, const char *needle,
                                    size_t n, LeftOff left_off) {
    assert(*s && *needle);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!plain_loops_only())
        return find_needle_vector(upper, lower, s, needle, n);
#endif
    // A candidate that agrees far: the linear scan, where the tables
    // allow, rather than comparing it first.
    if (left_off == LeftOff::at_long_agreement) {
        bool declined = false;
        const char *at = find_needle_linear(upper, lower.get(), s, needle, n, declined);
        if (!declined)
            return at;
    }
    return find_needle_by_capital(upper, lower, s, needle, n);
}
