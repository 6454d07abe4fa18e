// Case-insensitive search: a byte, and the first place a needle begins.
#include "bytes.hpp"
#include "export.hpp"

using tovan::CaseTable;

extern "C" char *strichr(const char *s, int c) noexcept {
    const CaseTable upper = CaseTable::upper();
    if (!s)
        return nullptr;
    // The terminator is never a candidate, so searching for 0 finds nothing.
    return const_cast<char *>(tovan::CapitalFinder(upper, static_cast<char>(c)).next(s));
}

extern "C" char *stristrn(const char *haystack, const char *needle, size_t n) noexcept {
    if (!needle || !haystack || !*haystack || !*needle)
        return nullptr;
    return const_cast<char *>(
        tovan::find_needle(CaseTable::upper(), CaseTable::lower(), haystack, needle, n));
}
