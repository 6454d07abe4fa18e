// SPDX-License-Identifier: MIT
// stristrn(): the first place in a haystack where a needle begins, compared
// over n bytes as strncasecmp() compares them.
//
//   stristrn(haystack, needle, n)
//     find_needle()              needle.hpp       first_loop(): 16 bytes, or 64
//                                                 where the haystack ends near;
//                                                 to_candidate() (capital.hpp),
//                                                 same_prefix() (prefix.hpp)
//       find_needle_rest()       needle_rest.cpp  the rest, or a candidate that
//                                                 agrees far (its map at its top)
//         find_needle_vector()                    two filter bytes, scan.hpp
//         find_needle_by_capital()                CapitalFinder, capital.hpp
//         find_needle_linear()                    once the Budget is spent,
//                                                 two_way.hpp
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
