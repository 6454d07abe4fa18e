// SPDX-License-Identifier: MIT
// The block operations over SSE2's 16-byte registers, spelt for x86-64's
// baseline: what each one means, and which other targets have it, is
// written once in op.hpp.  A mask has one bit a lane here.
#ifndef TOVAN_SRC_SIMD_SSE2_HPP
#define TOVAN_SRC_SIMD_SSE2_HPP

#include <emmintrin.h>
#include <stddef.h>

#include "op.hpp"

namespace tovan {
namespace sse2 {

using Block = __m128i;
using Mask = unsigned;  // bit k for lane k
constexpr size_t block_bytes = 16;

// Loads: aligned (the scans' blocks) and unaligned (a look ahead, tables).
TOVAN_OP Block load(const void *p) {
    TOVAN_COUNT_BLOCK();
    return _mm_load_si128(static_cast<const Block *>(p));
}
TOVAN_OP Block loadu(const void *p) { return _mm_loadu_si128(static_cast<const Block *>(p)); }

TOVAN_OP Block zero() { return _mm_setzero_si128(); }
TOVAN_OP Block set1(char b) { return _mm_set1_epi8(b); }

// Byte lanes.  Compares give 0xFF where they hold, 0 elsewhere; min is
// unsigned; andnot(a, b) is ~a & b.
TOVAN_OP Block eq(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
TOVAN_OP Block min(Block a, Block b) { return _mm_min_epu8(a, b); }
TOVAN_OP Block or_(Block a, Block b) { return _mm_or_si128(a, b); }
TOVAN_OP Block and_(Block a, Block b) { return _mm_and_si128(a, b); }
TOVAN_OP Block andnot(Block a, Block b) { return _mm_andnot_si128(a, b); }
TOVAN_OP Block xor_(Block a, Block b) { return _mm_xor_si128(a, b); }
TOVAN_OP Block sub(Block a, Block b) { return _mm_sub_epi8(a, b); }

// 0xFF at the bytes from 0x80 up.
TOVAN_OP Block high(Block v) { return _mm_cmplt_epi8(v, _mm_setzero_si128()); }
// v, its lanes from 0x80 up made 0 (SSE2 has no signed byte maximum).
TOVAN_OP Block keep_low(Block v) { return _mm_andnot_si128(high(v), v); }

// 0xFF at the bytes lo to lo + n - 1 (n at most 128).  SSE2 compares signed
// bytes only: the range is moved to start at -128, below -128 + n.
TOVAN_OP Block within(Block v, unsigned char lo, unsigned n) {
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + static_cast<int>(n))),
                          _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - lo))));
}

// Lanes 1 to 15 of v, then lane 0 of next: each byte beside the one after it.
TOVAN_OP Block shift_in(Block v, Block next) {
    return _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(next, 15));
}

// A block from a 16-byte one, for a test built once for every width.
TOVAN_OP Block widen(__m128i v) { return v; }

// Masks: of a compare's result, of the zero lanes; whether any or every
// lane is zero.
TOVAN_OP Mask mask(Block v) { return static_cast<Mask>(_mm_movemask_epi8(v)); }
TOVAN_OP Mask zeros(Block v) { return mask(_mm_cmpeq_epi8(v, _mm_setzero_si128())); }
TOVAN_OP bool any_zero(Block v) { return zeros(v) != 0; }
TOVAN_OP bool all_zero(Block v) { return zeros(v) == 0xFFFF; }

constexpr unsigned lane_bits = 1;  // of a mask
TOVAN_OP unsigned lowest_lane(Mask m) { return static_cast<unsigned>(__builtin_ctz(m)); }
TOVAN_OP Mask from_lane(size_t k) { return ~0u << k; }  // lanes k and up
TOVAN_OP Mask drop_lanes(Mask m, size_t k) { return m >> k; }
// The mask as sixteen bits, bit k for lane k.
TOVAN_OP unsigned compact(Mask m) { return m; }

// Wider lanes, for the locale's tables: 16-bit class entries, 32-bit case
// entries.  narrow16() and narrow32() turn compares of such lanes into
// byte lanes, in order; saturate32() turns 32-bit values into bytes,
// values outside 0..255 into 0 or 255.
TOVAN_OP Block set1_16(short v) { return _mm_set1_epi16(v); }
TOVAN_OP Block set1_32(int v) { return _mm_set1_epi32(v); }
TOVAN_OP Block eq16(Block a, Block b) { return _mm_cmpeq_epi16(a, b); }
TOVAN_OP Block eq32(Block a, Block b) { return _mm_cmpeq_epi32(a, b); }
TOVAN_OP Block narrow16(Block a, Block b) { return _mm_packs_epi16(a, b); }
TOVAN_OP Block narrow32(Block a, Block b, Block c, Block d) {
    return _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
TOVAN_OP Block saturate32(Block a, Block b, Block c, Block d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
// The sum of the sixteen bytes.
TOVAN_OP unsigned sum_bytes(Block v) {
    const Block halves = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
}

}  // namespace sse2
}  // namespace tovan

#endif
