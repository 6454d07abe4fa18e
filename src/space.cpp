// Whitespace: skip it, find it, trim it.
#include <string.h>

#include "bytes.hpp"
#include "export.hpp"

extern "C" char *_skipspace(const char *s, const char *stop) noexcept {
    if (!s)
        return nullptr;
    const tovan::Bytes b;
    // *s is known non-zero before strchr() sees it, so the stop set's own
    // terminator never counts as listed.
    while (b.space(*s) && !(stop && strchr(stop, *s)))
        ++s;
    return const_cast<char *>(s);
}

extern "C" char *chopspace(char *s) noexcept {
    if (s) {
        const tovan::Bytes b;
        size_t len = strlen(s);
        while (len && b.space(s[len - 1]))
            --len;
        s[len] = '\0';
    }
    // Leading line breaks stay: they, and what follows them, are content.
    return _skipspace(s, "\r\n");
}

extern "C" char *strspace(const char *s) noexcept {
    if (!s)
        return nullptr;
    const tovan::Bytes b;
    for (; *s; ++s)
        if (b.space(*s))
            return const_cast<char *>(s);
    return nullptr;
}
