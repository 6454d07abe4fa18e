// The substring search behind stristrn(), shared with the matcher, which
// searches for each literal run of a pattern with tables it already holds.
#ifndef TOVAN_SRC_FIND_HPP
#define TOVAN_SRC_FIND_HPP

#include <stddef.h>

#include "locale_tables.hpp"

namespace tovan {

// The first place in haystack where the n bytes of needle (or all of it, if
// shorter) agree with it as strncasecmp() sees it, or nullptr.  Both strings
// are non-empty; upper is the current upper-case table.
const char *find_needle(const CaseTable &upper, LazyLower &lower, const char *haystack,
                        const char *needle, size_t n);

}  // namespace tovan

#endif
