// SPDX-License-Identifier: MIT
// Whitespace: skip it, find it, trim it.
#include <string.h>

#include "byte_set.hpp"
#include "export.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"

using tovan::SpaceTable;

namespace {

bool stops(const char *stop, char c) {
    // c is never 0 here, so the stop set's own terminator never counts.
    return stop && strchr(stop, c);
}

__attribute__((noinline)) const char *skip_long_space(const SpaceTable &space, const char *s,
                                                     const char *stop) {
    if (!space(*s) || stops(stop, *s))
        return s;  // the run ended right where the plain loop stopped
#if TOVAN_SSE2
    // A long run: scan for the first byte outside the whitespace that does
    // not stop the skip.
    if (!tovan::plain_loops_only()) {
        // Stop bytes that are not whitespace leave the run's set as it is.
        bool stops_space = false;
        for (const char *p = stop; p && *p; ++p)
            stops_space |= space(*p);
        if (!stops_space && tovan::c_whitespace(space))
            return tovan::scan_c_space<true>(s);
        tovan::ByteMap run = tovan::whitespace(space);
        for (const char *p = stop; p && *p; ++p)
            run.remove(tovan::byte(*p));
        unsigned char set[8];
        const int n = run.list(set, 8);
        if (n > 0)
            return tovan::scan_set<true>(s, set, n);
    }
#endif
    while (space(*s) && !stops(stop, *s))
        ++s;
    return s;
}

__attribute__((noinline)) const char *find_long_space(const SpaceTable &space, const char *s) {
    if (!*s)
        return nullptr;  // the string ended right where the plain loop stopped
#if TOVAN_SSE2
    if (!tovan::plain_loops_only()) {
        if (tovan::c_whitespace(space)) {
            const char *at = tovan::scan_c_space<false>(s);
            return *at ? at : nullptr;
        }
        unsigned char set[8];
        const int n = tovan::whitespace(space).list(set, 8);
        if (n == 0)
            return nullptr;  // nothing is whitespace in this locale
        if (n > 0) {
            const char *at = tovan::scan_set<false>(s, set, n);
            return *at ? at : nullptr;
        }
    }
#endif
    for (; *s; ++s)
        if (space(*s))
            return s;
    return nullptr;
}

inline const char *skip_space(const SpaceTable &space, const char *s, const char *stop) {
    // Without a stop set the loop tests one thing a byte, eight bytes a
    // round (a whitespace byte is never the terminator, so the next exists).
    if (!stop) {
        for (size_t i = 0; i < tovan::plain_scan_bytes; i += 8, s += 8) {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j)
                if (!space(s[j]))
                    return s + j;
        }
    } else {
        for (size_t i = 0; i < tovan::plain_scan_bytes; ++i, ++s)
            if (!space(*s) || stops(stop, *s))
                return s;
    }
    return skip_long_space(space, s, stop);
}

}  // namespace

TOVAN_API char *_skipspace(const char *s, const char *stop) noexcept {
    if (!s)
        return nullptr;
    return const_cast<char *>(skip_space(SpaceTable(), s, stop));
}

TOVAN_API char *chopspace(char *s) noexcept {
    if (!s)
        return nullptr;
    const SpaceTable space;
    size_t len = strlen(s);
    while (len && space(s[len - 1]))
        --len;
    s[len] = '\0';
    // Leading line breaks stay: they, and what follows them, are content.
    // This is skip_space(space, s, "\r\n") with the stop set spelt out.
    static const char line_breaks[] = "\r\n";
    for (size_t i = 0; i < tovan::plain_scan_bytes; ++i, ++s)
        if (!space(*s) || *s == '\r' || *s == '\n')
            return s;
    return const_cast<char *>(skip_long_space(space, s, line_breaks));
}

TOVAN_API char *strspace(const char *s) noexcept {
    if (!s)
        return nullptr;
    const SpaceTable space;
    for (size_t i = 0; i < tovan::plain_scan_bytes; ++i, ++s) {
        if (!*s)
            return nullptr;
        if (space(*s))
            return const_cast<char *>(s);
    }
    return const_cast<char *>(find_long_space(space, s));
}
