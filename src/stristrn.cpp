// SPDX-License-Identifier: MIT
// stristrn(): the first place in a haystack where a needle begins, compared
// over n bytes as strncasecmp() compares them.
//
//   stristrn(haystack, needle, n)
//     find_needle()              needle.hpp       the first 64 bytes: candidates
//                                                 by to_candidate() (capital.hpp),
//                                                 compared by same_prefix() (prefix.hpp)
//       find_needle_rest()       needle_rest.cpp  the rest of a long haystack, or
//                                                 from a candidate that agrees far;
//                                                 its own call map is at its top
//         vector filters         scan.hpp
//         candidates by capital  capital.hpp
//         the linear scan        two_way.hpp
#include <stddef.h>

#include "export.hpp"
#include "locale_tables.hpp"
#include "needle.hpp"

using tovan::CaseTable;
using tovan::LazyLower;

TOVAN_API char *stristrn(const char *haystack, const char *needle, size_t n) noexcept {
    if (!needle || !haystack || !*haystack || !*needle)
        return nullptr;
    LazyLower lower;
    return const_cast<char *>(tovan::find_needle(CaseTable::upper(), lower, haystack, needle, n));
}
