// Case-insensitive search: a byte, and the first place a needle begins.
#include "bytes.hpp"
#include "export.hpp"

using tovan::Bytes;

extern "C" char *strichr(const char *s, int c) noexcept {
    const Bytes b;
    const int want = b.upper(static_cast<char>(c));
    if (!s)
        return nullptr;
    // The terminator is never a candidate, so searching for 0 finds nothing.
    for (; *s; ++s)
        if (b.upper(*s) == want)
            return const_cast<char *>(s);
    return nullptr;
}

extern "C" char *stristrn(const char *haystack, const char *needle, size_t n) noexcept {
    if (!needle || !haystack || !*haystack || !*needle)
        return nullptr;
    const Bytes b;
    // Candidates may overlap, so each search resumes one byte after the last.
    for (char *at = strichr(haystack, *needle); at; at = strichr(at + 1, *needle))
        if (b.same_prefix(at, needle, n))
            return at;
    return nullptr;
}
