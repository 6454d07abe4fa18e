// SPDX-License-Identifier: MIT
// What the scans look for: one test per kind of set (a case pair, up to
// eight bytes, the C locale's whitespace, a run's stops).  A test here holds
// what it looks for, and serves the scans of every width; what it marks in
// a block, zero at the bytes it looks for, is block_marks-inl.hpp's, for
// each instruction set.
#ifndef TOVAN_SRC_BYTE_TESTS_HPP
#define TOVAN_SRC_BYTE_TESTS_HPP

#include <assert.h>
#include <stddef.h>

#include "vector_paths.hpp"

#if TOVAN_VECTORS

namespace tovan {

// A byte of a pair that differs in one bit (as an ASCII letter and its
// capital do), or a single byte (bit 0), or the terminator: for a scan that
// stops at whichever comes first.  With High, also every byte from 0x80 up,
// for a look in the table.
template <bool High>
struct PairOrEnd {
    char bit, both;
};

// strspace(): C whitespace, the terminator, and with High every byte from
// 0x80 up.
template <bool High>
struct SpaceTest {};

// _skipspace(): every byte but the C whitespace, and the Slots stops among
// it, each a block of c_space_block() (c_space.hpp).
template <int Slots>
struct SkipTest {
    vec::Block stop[Slots > 0 ? static_cast<size_t>(Slots) : 1];
};

// Every byte but the up to three members of a set (unused slots repeat one),
// each a block of c_space_block() (c_space.hpp).
struct OutsideTest {
    vec::Block m0, m1, m2;
};

// A byte of a pair, as PairOrEnd, but not the terminator: for scan_ahead(),
// which finds the terminator itself and combines two such tests.  With
// High, also every byte from 0x80 up.  The blocks are made once, here.
template <bool High>
struct PairOnly {
    vec::Block bit, both;
    PairOnly(unsigned b, unsigned members)
        : bit(vec::set1(static_cast<char>(b))), both(vec::set1(static_cast<char>(members))) {}
};

// True for a power of two: a plain bit test, where __builtin_popcount would
// be a libgcc call without -mpopcnt.
inline bool one_bit(unsigned x) { return x && !(x & (x - 1)); }

// A set of 1 to 8 bytes; mark_members() and mark_others()
// (block_marks-inl.hpp) mark its members and the other bytes.
struct Members {
    Members(const unsigned char *set, int count) : n(count), paired(count == 2 && one_bit(set[0] ^ set[1])) {
        assert(count >= 1 && count <= 8);
        // Two members that differ in one bit, as a letter and its capital
        // do in ASCII: with that bit set in every byte, both read the same.
        bit = vec::set1(static_cast<char>(set[0] ^ (n > 1 ? set[1] : set[0])));
        both = vec::set1(static_cast<char>(set[0] | (n > 1 ? set[1] : set[0])));
        for (int i = 0; i < n; ++i)
            m[i] = vec::set1(static_cast<char>(set[i]));
    }
    // True for two members that differ in one bit, which bit and both test.
    bool pair() const { return paired; }

    int n;
    bool paired;
    vec::Block bit, both, m[8] = {};
};

}  // namespace tovan

#endif  // TOVAN_VECTORS

#endif
