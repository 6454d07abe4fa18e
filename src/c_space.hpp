// SPDX-License-Identifier: MIT
// The C locale's whitespace, which nearly every locale keeps: its six
// bytes, once, and every form the scans take them in (bits of a stop set,
// blocks of lanes, entries of the class table), each derived from them.
#ifndef TOVAN_SRC_C_SPACE_HPP
#define TOVAN_SRC_C_SPACE_HPP

#include <assert.h>

#include "byte_set.hpp"
#include "locale_tables.hpp"
#include "vector_paths.hpp"

namespace tovan {

// Tab, line feed, vertical tab, form feed and carriage return (9 to 13, one
// run), and the space.  Index k counts them in that order: the space is 5.
constexpr unsigned char c_space_run_first = '\t';
constexpr unsigned c_space_run_length = 5;
constexpr unsigned char c_space_lone = ' ';
constexpr unsigned c_space_count = c_space_run_length + 1;

constexpr unsigned char c_space_byte(unsigned k) {
    return k < c_space_run_length ? static_cast<unsigned char>(c_space_run_first + k) : c_space_lone;
}

// The bit of a byte among the six (bit k for index k), or 0 for any other
// byte.
inline unsigned c_space_bit(unsigned char b) {
    const unsigned k = b - unsigned{c_space_run_first};
    return (k < c_space_run_length ? 1u : 0u) << (k & 31) | (b == c_space_lone ? 1u << c_space_run_length : 0u);
}

#if TOVAN_VECTORS
// Each of the six in all sixteen lanes: a stop set picks its tests from
// here with a load apiece.
struct CSpaceLanes {
    alignas(16) unsigned char lanes[c_space_count][16];
};
constexpr CSpaceLanes c_space_lanes = [] {
    CSpaceLanes t{};
    for (unsigned i = 0; i < c_space_count; ++i)
        for (int j = 0; j < 16; ++j)
            t.lanes[i][j] = c_space_byte(i);
    return t;
}();

inline vec::Block c_space_block(unsigned i) {
    assert(i < c_space_count);
    return vec::load(c_space_lanes.lanes[i]);
}
#endif

#if TOVAN_VECTORS && defined(__GLIBC__)
// The whitespace bit where the C locale has it, in the blocks of eight class
// entries that hold the six: block 1 (bytes 8..15: the run) and block 4
// (32..39: the space).
struct CSpaceEntries {
    alignas(16) unsigned short in[2][8];
};
constexpr CSpaceEntries c_space_entries_c = [] {
    CSpaceEntries t{};
    for (unsigned k = 0; k < c_space_count; ++k) {
        const unsigned b = c_space_byte(k);
        t.in[b / 8 == 1 ? 0 : 1][b % 8] = static_cast<unsigned short>(_ISspace);
    }
    return t;
}();
static_assert(c_space_run_first / 8 == 1 && (c_space_run_first + c_space_run_length - 1) / 8 == 1 &&
                  c_space_lone / 8 == 4,
              "the six lie in blocks 1 and 4 of the class table");

// Zero when the class entries of block 1 or 4 have the whitespace bit
// where the C locale has it: with Exact, there alone; without, there at
// least.
template <bool Exact>
inline vec::Block c_space_entries(const unsigned short *t, int block) {
    const vec::Block six = vec::load(c_space_entries_c.in[block == 1 ? 0 : 1]);
    const vec::Block kept = Exact ? vec::set1_16(static_cast<short>(_ISspace)) : six;
    return vec::xor_(vec::and_(vec::loadu(t + 8 * block), kept), six);
}
#endif

// True when the six are whitespace in this locale: all a run of them
// needs.  Whether the byte that ends a run is whitespace too is for the
// caller to ask of that byte.
inline bool keeps_c_space(const SpaceTable &space) {
#if TOVAN_VECTORS && defined(__GLIBC__)
    const unsigned short *t = space.raw();
    return vec::all_zero(vec::or_(c_space_entries<false>(t, 1), c_space_entries<false>(t, 4)));
#else
    (void)space;
    return false;  // nothing would use the answer
#endif
}

// True when the ASCII bytes that are whitespace are exactly the six: they
// are, and none of the other 122 entries in blocks 0..15 is.
inline bool ascii_space_is_c(const SpaceTable &space) {
#if TOVAN_VECTORS && defined(__GLIBC__)
    const unsigned short *t = space.raw();
    const vec::Block others = vec::or_(vec::or_(vec::loadu(t), or_tree<2>(t + 16)), or_tree<11>(t + 40));
    return none_space(others) && vec::all_zero(vec::or_(c_space_entries<true>(t, 1), c_space_entries<true>(t, 4)));
#else
    (void)space;
    return false;
#endif
}

}  // namespace tovan

#endif
