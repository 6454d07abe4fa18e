// SPDX-License-Identifier: MIT
// strichr(): the first byte of a string with a given capital.
//
//   strichr(s, c)
//     ends within two blocks     find_mapped()           capital.hpp
//     else, with vectors         find_capital_vector()   capital.cpp
//       usual case pair            scan_near(), scan_rest()  scan.hpp
//       any other table            find_capital_exact()
//     plain loops only           find_capital_exact()    capital.cpp
//       first 64 bytes             to_candidate()          capital.hpp
//       the rest                   CapitalFinder           capital.hpp
#include "capital.hpp"
#include "export.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"
#include "vector_paths.hpp"

using tovan::CaseTable;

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
            return const_cast<char *>(tovan::find_mapped(upper, upper(static_cast<char>(c)), s, end));
        }
        return const_cast<char *>(tovan::find_capital_vector(upper, s, static_cast<char>(c)));
    }
#endif
    return const_cast<char *>(tovan::find_capital_exact(upper, s, static_cast<char>(c)));
}
