// SPDX-License-Identifier: MIT
// The block operations over AVX2's 32-byte registers: the part of the
// vocabulary (op.hpp) that the scans of long strings use, taken only where
// glibc says the machine has AVX2.  Everything built for AVX2 (these
// operations and the scans built over them, block_scans-inl.hpp) lies
// between TOVAN_AVX2_BEGIN and TOVAN_AVX2_END, which give it the
// instruction set; the rest of the library stays SSE2 code that any x86-64
// runs.
#ifndef TOVAN_SRC_SIMD_AVX2_HPP
#define TOVAN_SRC_SIMD_AVX2_HPP

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "op.hpp"

#if defined(__clang__)
#define TOVAN_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define TOVAN_AVX2_END _Pragma("clang attribute pop")
#else
#define TOVAN_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define TOVAN_AVX2_END _Pragma("GCC pop_options")
#endif

TOVAN_AVX2_BEGIN
namespace tovan {
namespace avx2 {

using Block = __m256i;
using Mask = uint32_t;  // bit k for lane k
constexpr size_t block_bytes = 32;

TOVAN_OP Block load(const void *p) {
    TOVAN_COUNT_BLOCK();
    return _mm256_load_si256(static_cast<const Block *>(p));
}
TOVAN_OP Block loadu(const void *p) { return _mm256_loadu_si256(static_cast<const Block *>(p)); }

TOVAN_OP Block zero() { return _mm256_setzero_si256(); }
TOVAN_OP Block set1(char b) { return _mm256_set1_epi8(b); }

TOVAN_OP Block eq(Block a, Block b) { return _mm256_cmpeq_epi8(a, b); }
TOVAN_OP Block min(Block a, Block b) { return _mm256_min_epu8(a, b); }
TOVAN_OP Block or_(Block a, Block b) { return _mm256_or_si256(a, b); }
TOVAN_OP Block and_(Block a, Block b) { return _mm256_and_si256(a, b); }
TOVAN_OP Block andnot(Block a, Block b) { return _mm256_andnot_si256(a, b); }
TOVAN_OP Block xor_(Block a, Block b) { return _mm256_xor_si256(a, b); }
TOVAN_OP Block sub(Block a, Block b) { return _mm256_sub_epi8(a, b); }

TOVAN_OP Block high(Block v) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), v); }
// The lanes from 0x80 up are the negative ones.
TOVAN_OP Block keep_low(Block v) { return _mm256_max_epi8(v, _mm256_setzero_si256()); }

TOVAN_OP Block within(Block v, unsigned char lo, unsigned n) {
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + static_cast<int>(n))),
                             _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(128 - lo))));
}

// The shifts of AVX2 stay within 16-byte halves: the byte that crosses
// between them comes from a block made of v's upper half and next's lower.
TOVAN_OP Block shift_in(Block v, Block next) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, next, 0x21), v, 1);
}

// A 16-byte test value in both halves.
TOVAN_OP Block widen(__m128i v) { return _mm256_broadcastsi128_si256(v); }

TOVAN_OP Mask mask(Block v) { return static_cast<Mask>(_mm256_movemask_epi8(v)); }
TOVAN_OP Mask zeros(Block v) { return mask(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())); }
TOVAN_OP bool any_zero(Block v) { return zeros(v) != 0; }
TOVAN_OP bool all_zero(Block v) { return zeros(v) == ~Mask{0}; }

constexpr unsigned lane_bits = 1;
TOVAN_OP unsigned lowest_lane(Mask m) { return static_cast<unsigned>(__builtin_ctz(m)); }
TOVAN_OP Mask from_lane(size_t k) { return ~Mask{0} << k; }
TOVAN_OP Mask drop_lanes(Mask m, size_t k) { return m >> k; }

// For the counts over the locale's case tables (table_counts-inl.hpp):
// 32-bit values as bytes, those outside 0..255 as 0 or 255, in order (the
// packs work within 16-byte halves, and the permute puts their words back);
// and the sum of the 32 byte lanes.
TOVAN_OP Block saturate32(Block a, Block b, Block c, Block d) {
    const Block packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
TOVAN_OP unsigned sum_bytes(Block v) {
    const Block quads = _mm256_sad_epu8(v, _mm256_setzero_si256());
    const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(quads), _mm256_extracti128_si256(quads, 1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(pair, _mm_unpackhi_epi64(pair, pair))));
}

}  // namespace avx2
}  // namespace tovan
TOVAN_AVX2_END

#endif
