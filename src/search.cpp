// Case-insensitive search: a byte, and the first place a needle begins.
#include "scan.hpp"
#include "export.hpp"

using tovan::CaseTable;

TOVAN_API char *strichr(const char *s, int c) noexcept {
    const CaseTable upper = CaseTable::upper();
    if (!s)
        return nullptr;
    // The terminator is never a candidate, so searching for 0 finds nothing.
    // A short string takes the plain loop alone; only past it is anything
    // derived.
    const int want = upper(static_cast<char>(c));
    for (size_t i = 0; i < tovan::plain_scan_bytes; ++i, ++s) {
        if (!*s)
            return nullptr;
        if (upper(*s) == want)
            return const_cast<char *>(s);
    }
    return *s ? const_cast<char *>(tovan::CapitalFinder(upper, static_cast<char>(c)).next(s)) : nullptr;
}

TOVAN_API char *stristrn(const char *haystack, const char *needle, size_t n) noexcept {
    if (!needle || !haystack || !*haystack || !*needle)
        return nullptr;
    tovan::LazyLower lower;
    return const_cast<char *>(tovan::find_needle(CaseTable::upper(), lower, haystack, needle, n));
}
