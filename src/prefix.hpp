// SPDX-License-Identifier: MIT
// The comparison at a candidate of the needle's search: strncasecmp() with
// the lower-case table at hand.
#ifndef TOVAN_SRC_PREFIX_HPP
#define TOVAN_SRC_PREFIX_HPP

#include <stddef.h>
#include <stdint.h>

#include "block_reads.hpp"
#include "locale_tables.hpp"
#include "vector_paths.hpp"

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

// The comparison of same_prefix() from byte i up to byte end: 1 when it
// meets a terminator with the bytes agreeing, 0 when they differ (compared
// then counts the bytes up to the one that differs), -1 when it reaches end.
inline int same_between(const CaseTable &lower, const char *a, const char *b, size_t i, size_t end,
                        size_t &compared) {
    for (; i < end; ++i) {
        if (lower(a[i]) != lower(b[i])) {
            compared = i + 1;
            return 0;
        }
        if (!a[i] || !b[i])
            return 1;
    }
    return -1;
}

// same_prefix(), telling on failure how many bytes it compared.
inline bool same_prefix(const CaseTable &lower, const char *a, const char *b, size_t n, size_t &compared) {
    return same_between(lower, a, b, 0, n, compared) != 0;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
// same_prefix() with compared, 16 bytes at a time while both strings have
// that many left in their pages.  A lane whose bytes are equal folds alike
// in every table; only the lanes that differ, up to the first terminator,
// are asked of the table, in order, so the answer and the count are the
// byte loop's whatever the table holds.  A block may hold bytes past a
// terminator, but never lies in another page than it (the block scans
// read the same way, and are exempt from the checkers as this is); the
// byte loop takes the rest, and every caller under valgrind.
TOVAN_BLOCK_READS inline bool same_prefix_blocks(const CaseTable &lower, const char *a, const char *b, size_t n,
                                                 size_t &compared) {
    using namespace vec;
    constexpr uintptr_t page = 4096;
    constexpr Mask lane_ones = (Mask{1} << lane_bits) - 1;
    // Most candidates that fail do so within their first bytes: those go
    // one by one, as a block costs more than a few look-ups, and the blocks
    // then start over from the first byte.
    const size_t head = n < 4 ? n : 4;
    if (const int decided = same_between(lower, a, b, 0, head, compared); decided >= 0)
        return decided != 0;
    size_t i = 0;
    for (; n - i >= block_bytes && (reinterpret_cast<uintptr_t>(a + i) & (page - 1)) <= page - block_bytes &&
           (reinterpret_cast<uintptr_t>(b + i) & (page - 1)) <= page - block_bytes;
         i += block_bytes) {
        const Block x = loadu(a + i), y = loadu(b + i);
        const Mask ends = zeros(x) | zeros(y);
        // The lanes up to the first terminator, or all of them.
        const Mask upto = ends ? ends ^ (ends - 1) : ~Mask{0};
        for (Mask differ = zeros(eq(x, y)) & upto; differ;) {
            const size_t lane = i + lowest_lane(differ);
            if (lower(a[lane]) != lower(b[lane])) {
                compared = lane + 1;
                return false;
            }
            const Mask low = differ & (Mask{0} - differ);
            differ &= ~(low * lane_ones);  // every bit of that lane
        }
        if (ends)
            return true;
    }
    // Without a block, the bytes after the head are all that is left.
    return same_between(lower, a, b, i ? i : head, n, compared) != 0;
}
#endif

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

}  // namespace tovan

#endif
