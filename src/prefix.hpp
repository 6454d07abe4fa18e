// SPDX-License-Identifier: MIT
// The comparison at a candidate of the needle's search: strncasecmp() with
// the lower-case table at hand.
#ifndef TOVAN_SRC_PREFIX_HPP
#define TOVAN_SRC_PREFIX_HPP

#include <stddef.h>

#include "locale_tables.hpp"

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

}  // namespace tovan

#endif
