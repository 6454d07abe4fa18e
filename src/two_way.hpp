// SPDX-License-Identifier: MIT
// A search in linear time for a needle among case-folded bytes: the two-way
// scan with its critical factorisation, which needs a few indices and no
// other memory.  The candidate scan hands it the rest of a haystack once
// candidates have cost more than the bytes they passed.
//
// The needle is compared folded by the lower-case table, byte by byte, as
// strncasecmp() compares it: equal folds are an equivalence whatever the
// table holds, so the scan finds exactly the places where the folded
// needle occurs, every one of them in order.  Whatever else a place must
// have (its first byte the needle's capital) is asked of each of them.
#ifndef TOVAN_SRC_TWO_WAY_HPP
#define TOVAN_SRC_TWO_WAY_HPP

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "byte_set.hpp"
#include "byte_tests.hpp"
#include "locale_tables.hpp"
#include "vector_paths.hpp"

namespace tovan {

// The start of the maximal suffix of x[0..m) by the order of folded bytes
// (by its reverse with Reverse), and the period of that suffix.
template <bool Reverse>
inline size_t maximal_suffix(const CaseTable &lower, const char *x, size_t m, size_t &period) {
    size_t before = SIZE_MAX;  // the suffix starts at before + 1
    size_t j = 0, k = 1, p = 1;
    while (j + k < m) {
        const int a = lower(x[j + k]), b = lower(x[before + k]);
        if (Reverse ? a > b : a < b) {
            j += k;
            k = 1;
            p = j - before;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            before = j++;
            k = p = 1;
        }
    }
    period = p;
    return before + 1;
}

// A critical factorisation of x[0..m): the needle is compared from `suffix`
// rightwards first, then leftwards; `period` is that of the whole needle
// when the left part repeats within it.
struct Factorisation {
    size_t suffix, period;
};

inline Factorisation critical_factorisation(const CaseTable &lower, const char *x, size_t m) {
    size_t p1, p2;
    const size_t s1 = maximal_suffix<false>(lower, x, m, p1);
    const size_t s2 = maximal_suffix<true>(lower, x, m, p2);
    return s1 > s2 ? Factorisation{s1, p1} : Factorisation{s2, p2};
}

// True when a[0..len) and b[0..len) fold alike.
inline bool fold_equal(const CaseTable &lower, const char *a, const char *b, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// How much of a haystack is known to hold no terminator: the scan never
// compares a byte it has not proved to be the haystack's, and learns the
// length a few KiB at a time, so that an early answer costs no strlen().
class KnownLength {
public:
    explicit KnownLength(const char *s) : s_(s) {}
    // True when s[0..end) holds no terminator.
    bool covers(size_t end) {
        if (end <= known_)
            return true;
        known_ += strnlen(s_ + known_, end - known_ + step);
        return known_ >= end;
    }
    // How many bytes from s on are known to be the haystack's.
    size_t known() const { return known_; }

private:
    static constexpr size_t step = 4096;
    const char *s_;
    size_t known_ = 0;
};

// The comparisons of one attempt, the needle x against the haystack from
// s + j, byte by byte: the plain loops, for any table and build.
class ByteCompare {
public:
    ByteCompare(const CaseTable &lower, const char *s, const char *x) : lower_(lower), s_(s), x_(x) {}
    // The first i on from `from`, below m, where the attempt folds apart; m
    // when none does.
    size_t right(size_t from, size_t m, size_t j) const {
        size_t i = from;
        while (i < m && same(i, j))
            ++i;
        return i;
    }
    // True when x[lo..hi) folds alike at the attempt; compared downwards.
    bool left(size_t lo, size_t hi, size_t j) const {
        while (hi > lo && same(hi - 1, j))
            --hi;
        return hi <= lo;
    }
    // The first place from p on, before `end`, where the byte the right
    // part begins with may fold alike: here p itself, as nothing is skipped.
    size_t next(size_t p, size_t) const { return p; }

protected:
    bool same(size_t i, size_t j) const { return lower_(x_[i]) == lower_(s_[i + j]); }

    const CaseTable lower_;  // a copy: one pointer, kept in a register
    const char *s_, *x_;
};

#if TOVAN_VECTORS && defined(__GLIBC__)
// The same comparisons 16 bytes at a time.  Lanes whose bytes are equal
// fold alike in every table; a lane that differs is asked of the table, so
// the answer is the plain loops' whatever the table holds, and mixed case
// costs only its own lanes.  Every block lies within the bytes the scan
// has proved to be the haystack's (the attempt's m bytes, or those below
// `end`), never past the terminator.
class BlockCompare : public ByteCompare {
public:
    BlockCompare(const CaseTable &lower, const char *s, const char *x, const Members &first, int fold)
        : ByteCompare(lower, s, x), first_(first), fold_(fold) {}
    // Inline, as the plain loop is: most attempts end in it at once.
    __attribute__((always_inline)) size_t right(size_t from, size_t m, size_t j) const {
        using namespace vec;
        // Most attempts fail within a byte or two: the first few bytes are
        // compared alone, where a block would cost more than it saves.
        const size_t head = m - from > bytes_first ? from + bytes_first : m;
        size_t i = ByteCompare::right(from, head, j);
        if (i < head)
            return i;
        for (; i + block_bytes <= m; i += block_bytes)
            for (unsigned apart = unequal(x_ + i, s_ + i + j); apart; apart &= apart - 1) {
                const size_t k = i + static_cast<size_t>(__builtin_ctz(apart));
                if (!same(k, j))
                    return k;
            }
        return ByteCompare::right(i, m, j);
    }
    bool left(size_t lo, size_t hi, size_t j) const {
        using namespace vec;
        if (hi >= lo + bytes_first) {
            if (!ByteCompare::left(hi - bytes_first, hi, j))
                return false;
            hi -= bytes_first;
        }
        for (; hi >= lo + block_bytes; hi -= block_bytes)
            for (unsigned apart = unequal(x_ + hi - block_bytes, s_ + hi - block_bytes + j); apart;
                 apart &= apart - 1) {
                if (!same(hi - block_bytes + static_cast<size_t>(__builtin_ctz(apart)), j))
                    return false;
            }
        return ByteCompare::left(lo, hi, j);
    }
    // Where an attempt fails at the right part's first byte, the attempts
    // one place on fail there too until that byte comes: it is looked for
    // among the bytes the scan has proved, 16 at a time, as the members of
    // its set under the table.
    __attribute__((always_inline)) size_t next(size_t p, size_t end) const {
        using namespace vec;
        // A byte that comes soon is met sooner alone.
        for (const size_t near = end - p > bytes_first ? p + bytes_first : end; p < near; ++p)
            if (lower_(s_[p]) == fold_)
                return p;
        for (; p + block_bytes <= end; p += block_bytes) {
            const Block v = loadu(s_ + p);
            Block hits;
            if (first_.pair()) {
                hits = eq(or_(v, first_.bit), first_.both);
            } else {
                hits = eq(v, first_.m[0]);
                for (int k = 1; k < first_.n; ++k)
                    hits = or_(hits, eq(v, first_.m[k]));
            }
            if (const unsigned at = compact(mask(hits)))
                return p + static_cast<size_t>(__builtin_ctz(at));
        }
        return p;
    }

private:
    static constexpr size_t bytes_first = 4;
    // The lanes, sixteen bits, where the blocks at a and b differ.
    static unsigned unequal(const char *a, const char *b) {
        using namespace vec;
        return compact(mask(eq(loadu(a), loadu(b)))) ^ 0xFFFFu;
    }

    const Members &first_;
    int fold_;  // the right part's first byte, lowered
};
#endif

// two_way() with the comparisons of Compare.
template <class Compare, class Accept>
const char *two_way_with(const CaseTable &lower, const char *s, const char *x, size_t m, Factorisation f,
                         const Compare &compare, Accept accept) {
    const size_t suffix = f.suffix;
    KnownLength h(s);
    if (fold_equal(lower, x, x + f.period, suffix)) {
        // The needle repeats with that period: what the last attempt
        // matched of its right part need not be compared again.
        const size_t period = f.period;
        size_t memory = 0;
        for (size_t j = 0; h.covers(j + m);) {
            const size_t i = compare.right(suffix > memory ? suffix : memory, m, j);
            if (i < m) {
                j = i == suffix ? compare.next(j + suffix + 1, h.known()) - suffix : j + i - suffix + 1;
                memory = 0;
                continue;
            }
            if (compare.left(memory, suffix, j) && accept(s + j))
                return s + j;
            j += period;
            memory = m - period;
        }
        return nullptr;
    }
    // No such repetition: a failed attempt moves past the longer part.
    const size_t shift = (suffix > m - suffix ? suffix : m - suffix) + 1;
    for (size_t j = 0; h.covers(j + m);) {
        const size_t i = compare.right(suffix, m, j);
        if (i < m) {
            j = i == suffix ? compare.next(j + suffix + 1, h.known()) - suffix : j + i - suffix + 1;
            continue;
        }
        if (compare.left(0, suffix, j) && accept(s + j))
            return s + j;
        j += shift;
    }
    return nullptr;
}

// The first place at or after s where x[0..m) occurs folded and which
// accept() takes, or nullptr.  The folded needle must differ from the
// folded terminator in each of its m >= 1 bytes, so that no occurrence
// reaches past the haystack's end.  Linear: each haystack byte is compared
// a bounded number of times, whatever the needle.
template <class Accept>
const char *two_way(const CaseTable &lower, const char *s, const char *x, size_t m, Accept accept) {
    const Factorisation f = critical_factorisation(lower, x, m);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!plain_loops_only()) {
        // The bytes that fold as the right part's first: up to eight; a
        // table that joins more takes the byte loops.
        unsigned char set[8];
        const int n = same_mapping(lower, lower(x[f.suffix])).list(set, 8);
        if (n > 0) {
            const Members first(set, n);
            return two_way_with(lower, s, x, m, f, BlockCompare(lower, s, x, first, lower(x[f.suffix])), accept);
        }
    }
#endif
    return two_way_with(lower, s, x, m, f, ByteCompare(lower, s, x), accept);
}

}  // namespace tovan

#endif
