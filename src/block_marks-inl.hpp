// SPDX-License-Identifier: MIT
// What each test of byte_tests.hpp marks in a block, for one instruction
// set: written once over the block operations of simd/op.hpp, and built
// once per target (hence -inl, and no include guard).  scan.hpp includes
// it, through block_scans-inl.hpp, with TOVAN_TARGET naming the namespace
// of that target's operations (sse2, avx2, avx512 or neon).
//
// One lane convention throughout: a test maps a block to a vector whose
// zero lanes are the bytes it looks for.  The terminator is a zero byte
// already, so a test keeps it zero at no cost, and the hits of several
// blocks combine with one unsigned minimum.
#ifndef TOVAN_TARGET
#error "TOVAN_TARGET names the instruction set to build for (see scan.hpp)"
#endif

#include "byte_tests.hpp"
#include "c_space.hpp"
#include "vector_paths.hpp"

namespace tovan {
namespace TOVAN_TARGET {

template <bool High>
inline Block mark(const PairOrEnd<High> &t, Block v) {
    const Block m = min(xor_(or_(v, set1(t.bit)), set1(t.both)), v);
    return High ? andnot(high(v), m) : m;
}

// 0xFF at the C locale's whitespace (c_space.hpp), zero elsewhere.
inline Block at_c_space(Block v) {
    return or_(within(v, c_space_run_first, c_space_run_length), eq(v, set1(static_cast<char>(c_space_lone))));
}

template <bool High>
inline Block mark(SpaceTest<High>, Block v) {
    const Block t = andnot(at_c_space(v), v);
    return High ? andnot(high(v), t) : t;
}

template <int Slots>
inline Block mark(const SkipTest<Slots> &t, Block v) {
    Block in = at_c_space(v);
    for (int i = 0; i < Slots; ++i)
        in = andnot(eq(v, widen(t.stop[i])), in);
    return in;
}

inline Block mark(const OutsideTest &t, Block v) {
    return or_(or_(eq(v, widen(t.m0)), eq(v, widen(t.m1))), eq(v, widen(t.m2)));
}

// With High every byte from 0x80 up must be a hit.  Where the pair's bytes
// are ASCII, m is from 0x80 up exactly where v is, so those lanes are made
// hits by m's own value, one operation where a target has a signed byte
// maximum.  A pair from 0x80 up (É and é, as the tables give it) is the
// whole of its set, so only its members need to pass: m is 0 at them, and
// the other lanes this makes hits are candidates the caller turns down.
template <bool High>
inline Block mark(const PairOnly<High> &t, Block v) {
    const Block m = xor_(or_(v, widen(t.bit)), widen(t.both));
    return High ? keep_low(m) : m;
}

// Zero at the members of a set; with Pair (the caller has asked pair()),
// the test of two members that differ in one bit, taken out of the loop.
template <bool Pair = false>
inline Block mark_members(const Members &s, Block v) {
    if (Pair || s.pair())
        return xor_(or_(v, widen(s.bit)), widen(s.both));
    Block d = xor_(v, widen(s.m[0]));
    for (int i = 1; i < s.n; ++i)
        d = min(d, xor_(v, widen(s.m[i])));
    return d;
}

// Zero at every byte but the members, the terminator among them; 0xFF at
// the members.
template <bool Pair = false>
inline Block mark_others(const Members &s, Block v) {
    if (Pair || s.pair())
        return eq(or_(v, widen(s.bit)), widen(s.both));
    Block e = eq(v, widen(s.m[0]));
    for (int i = 1; i < s.n; ++i)
        e = or_(e, eq(v, widen(s.m[i])));
    return e;
}

// The members of a set and the terminator, or with Outside every byte but
// the members.
template <bool Outside, bool Pair>
struct MembersTest {
    const Members &m;
};

template <bool Outside, bool Pair>
inline Block mark(const MembersTest<Outside, Pair> &t, Block v) {
    return Outside ? mark_others<Pair>(t.m, v) : min(mark_members<Pair>(t.m, v), v);
}

}  // namespace TOVAN_TARGET
}  // namespace tovan
