// SPDX-License-Identifier: MIT
// Whitespace: skip it, find it, trim it.
#include <assert.h>
#include <string.h>

#include "byte_set.hpp"
#include "byte_tests.hpp"
#include "c_space.hpp"
#include "export.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"

using tovan::SpaceTable;

namespace {

bool stops(const char *stop, char c) {
    // c is never 0 here, so the stop set's own terminator never counts.
    return stop && strchr(stop, c);
}

// The loops below take it that whitespace never includes the terminator, so
// that a run ends at it unasked.  A locale whose tables say otherwise gets
// this loop, which asks.
__attribute__((noinline)) const char *skip_to_terminator(const SpaceTable &space, const char *s,
                                                         const char *stop) {
    while (*s && space(*s) && !stops(stop, *s))
        ++s;
    return s;
}

__attribute__((noinline)) const char *skip_long_space(const SpaceTable &space, const char *s, const char *stop) {
    if (!space(*s) || stops(stop, *s))
        return s;  // the run ended right where the plain loop stopped
#if TOVAN_VECTORS
    // A long run: scan for the first byte outside the whitespace that does
    // not stop the skip.
    if (!tovan::plain_loops_only()) {
        // Stop bytes that are not whitespace leave the run's set as it is.
        tovan::ByteMap run = tovan::whitespace(space);
        for (const char *p = stop; p && *p; ++p)
            run.remove(tovan::byte(*p));
        unsigned char set[8];
        const int n = run.list(set, 8);
        if (n > 0)
            return tovan::vec::scan_set<true>(s, set, n);
    }
#endif
    while (space(*s) && !stops(stop, *s))
        ++s;
    return s;
}

__attribute__((noinline)) const char *find_long_space(const SpaceTable &space, const char *s) {
    if (!*s)
        return nullptr;  // the string ended right where the plain loop stopped
#if TOVAN_VECTORS
    if (!tovan::plain_loops_only()) {
        unsigned char set[8];
        const int n = tovan::whitespace(space).list(set, 8);
        if (n == 0)
            return nullptr;  // nothing is whitespace in this locale
        if (n > 0) {
            const char *at = tovan::vec::scan_set<false>(s, set, n);
            return *at ? at : nullptr;
        }
    }
#endif
    for (; *s; ++s)
        if (space(*s))
            return s;
    return nullptr;
}

// Any table: the plain loops, then the exact whitespace set.
__attribute__((noinline)) const char *skip_space_exact(const SpaceTable &space, const char *s, const char *stop) {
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

__attribute__((noinline)) const char *find_space_exact(const SpaceTable &space, const char *s) {
    for (size_t i = 0; i < tovan::plain_scan_bytes; ++i, ++s) {
        if (!*s)
            return nullptr;
        if (space(*s))
            return s;
    }
    return find_long_space(space, s);
}

#if TOVAN_VECTORS && defined(__GLIBC__)
// The run of C whitespace from s, up to a byte outside it or a stop among
// it.  A byte outside it that is whitespace after all, in a locale with
// more, does not end the run: the exact loops go on from it.
template <class Test>
const char *skip_c_space(const SpaceTable &space, const char *s, const char *stop, const Test &test) {
    // scan_rest(s, test, false), spelt out: built through it, the scan of
    // a run with stops was slower (docs/performance.md).  A long run goes
    // on with AVX2 where the machine has it.
    const char *far = nullptr;
    const char *at = tovan::vec::scan_near(s, test, far);
    if (!at)
        at = tovan::scan_far(far, test);
    if (!*at || !space(*at) || stops(stop, *at))
        return at;
    return skip_space_exact(space, at + 1, stop);
}

// The run when the stop set holds some of the six: `seen` has their bits (see
// c_space_bit()).  One or two are in the scan's test; with three or more, fewer
// than four are left to run over, and they are the test themselves.
inline const char *skip_c_space_stops(const SpaceTable &space, const char *s, const char *stop, unsigned seen) {
    assert(seen > 0 && seen < 64);
    const unsigned first = static_cast<unsigned>(__builtin_ctz(seen)), second = seen & (seen - 1);
    if (!second)
        return skip_c_space(space, s, stop, tovan::SkipTest<1>{{tovan::c_space_block(first)}});
    if (!(second & (second - 1))) {
        const tovan::SkipTest<2> test{
            {tovan::c_space_block(first), tovan::c_space_block(static_cast<unsigned>(__builtin_ctz(second)))}};
        return skip_c_space(space, s, stop, test);
    }
    const unsigned left = ~seen & 63;
    if (!left)  // every one of the six stops: the run ends at once
        return !*s || !space(*s) || stops(stop, *s) ? s : skip_space_exact(space, s + 1, stop);
    const unsigned i0 = static_cast<unsigned>(__builtin_ctz(left)),
                   i2 = 31 - static_cast<unsigned>(__builtin_clz(left));
    const unsigned middle = left & ~(1u << i0) & ~(1u << i2);
    const tovan::OutsideTest test{tovan::c_space_block(i0),
                                  tovan::c_space_block(middle ? static_cast<unsigned>(__builtin_ctz(middle)) : i0),
                                  tovan::c_space_block(i2)};
    return skip_c_space(space, s, stop, test);
}

// Past the first few hundred bytes, or after a byte from 0x80 up that was
// not whitespace: unless one such byte is, the six alone are exact from s.
__attribute__((noinline)) const char *find_space_rest(const SpaceTable &space, const char *s, bool far) {
    if (!tovan::no_high_space(space))
        return find_long_space(space, s);
    const char *at = tovan::scan_rest(s, tovan::SpaceTest<false>{}, far);
    return *at ? at : nullptr;
}
#endif

// In nearly every locale the whitespace is the C locale's six bytes: the
// scan starts with them at once.  A run needs only the six confirmed, two
// loads of the class table, and the byte that ends it looked up; a search
// for whitespace needs the whole ASCII half confirmed, and looks up each
// byte from 0x80 up as it comes.
inline const char *skip_space(const SpaceTable &space, const char *s, const char *stop) {
    if (space.terminator())
        return skip_to_terminator(space, s, stop);
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!tovan::plain_loops_only() && tovan::keeps_c_space(space)) {
        // Only stops among the six can end a run of them.
        unsigned seen = 0;
        for (const char *p = stop; p && *p; ++p)
            seen |= tovan::c_space_bit(tovan::byte(*p));
        if (!seen)
            return skip_c_space(space, s, stop, tovan::SkipTest<0>{});
        return skip_c_space_stops(space, s, stop, seen);
    }
#endif
    return skip_space_exact(space, s, stop);
}

inline const char *find_space(const SpaceTable &space, const char *s) {
#if TOVAN_VECTORS && defined(__GLIBC__)
    if (!tovan::plain_loops_only() && tovan::ascii_space_is_c(space)) {
        const char *far = nullptr;
        const char *at = tovan::vec::scan_near(s, tovan::SpaceTest<true>{}, far);
        if (!at)
            return find_space_rest(space, far, true);
        if (tovan::byte(*at) < 0x80)
            return *at ? at : nullptr;
        if (space(*at))
            return at;
        return find_space_rest(space, at + 1, false);
    }
#endif
    return find_space_exact(space, s);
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
    static const char line_breaks[] = "\r\n";
    if (space.terminator())
        return const_cast<char *>(skip_to_terminator(space, s, line_breaks));
    // Leading line breaks stay: they, and what follows them, are content.
    // This is skip_space(space, s, "\r\n") with the stop set spelt out.
    // The limit is asked once every four bytes; the terminator is not
    // whitespace, so no byte after it is read.
    for (size_t i = 0; i < tovan::plain_scan_bytes; i += 4, s += 4) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            if (!space(s[k]) || s[k] == '\r' || s[k] == '\n')
                return s + k;
    }
    return const_cast<char *>(skip_long_space(space, s, line_breaks));
}

TOVAN_API char *strspace(const char *s) noexcept {
    if (!s)
        return nullptr;
    return const_cast<char *>(find_space(SpaceTable(), s));
}
