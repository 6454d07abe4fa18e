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

#include "locale_tables.hpp"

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

private:
    static constexpr size_t step = 4096;
    const char *s_;
    size_t known_ = 0;
};

// The first place at or after s where x[0..m) occurs folded and which
// accept() takes, or nullptr.  The folded needle must differ from the
// folded terminator in each of its m >= 1 bytes, so that no occurrence
// reaches past the haystack's end.  Linear: each haystack byte is compared
// a bounded number of times, whatever the needle.
template <class Accept>
const char *two_way(const CaseTable &lower, const char *s, const char *x, size_t m, Accept accept) {
    const Factorisation f = critical_factorisation(lower, x, m);
    const size_t suffix = f.suffix;
    KnownLength h(s);
    auto same = [&lower, x, s](size_t i, size_t j) { return lower(x[i]) == lower(s[i + j]); };
    if (fold_equal(lower, x, x + f.period, suffix)) {
        // The needle repeats with that period: what the last attempt
        // matched of its right part need not be compared again.
        const size_t period = f.period;
        size_t memory = 0;
        for (size_t j = 0; h.covers(j + m);) {
            size_t i = suffix > memory ? suffix : memory;
            while (i < m && same(i, j))
                ++i;
            if (i < m) {
                j += i - suffix + 1;
                memory = 0;
                continue;
            }
            i = suffix - 1;
            while (memory < i + 1 && same(i, j))
                --i;
            if (i + 1 < memory + 1 && accept(s + j))
                return s + j;
            j += period;
            memory = m - period;
        }
        return nullptr;
    }
    // No such repetition: a failed attempt moves past the longer part.
    const size_t shift = (suffix > m - suffix ? suffix : m - suffix) + 1;
    for (size_t j = 0; h.covers(j + m);) {
        size_t i = suffix;
        while (i < m && same(i, j))
            ++i;
        if (i < m) {
            j += i - suffix + 1;
            continue;
        }
        i = suffix - 1;
        while (i != SIZE_MAX && same(i, j))
            --i;
        if (i == SIZE_MAX && accept(s + j))
            return s + j;
        j += shift;
    }
    return nullptr;
}

}  // namespace tovan

#endif
