// SPDX-License-Identifier: MIT
// The block operations over AVX-512BW's 64-byte registers: the part of the
// vocabulary (op.hpp) that the scans of long strings use, taken only where
// glibc says the machine has AVX-512BW and the system keeps its registers.
// As with AVX2 (avx2.hpp), everything built for it lies between
// TOVAN_AVX512_BEGIN and TOVAN_AVX512_END, and the rest of the library stays
// SSE2 code.
//
// A compare gives a mask register here, not a vector: the operations that
// the scans turn into masks (zeros, any_zero) test straight into one, and
// only those that must give a vector (eq, high, within) spread it back.
// Chains of or, and and xor over three values are left to the compiler,
// which makes each one vpternlog.
//
// gcc 12's forms of some operations fill the lanes they leave alone from an
// undefined register, which it then warns of as uninitialised wherever they
// are inlined: those are spelt as vector operators, or as the zero-masked
// form over every lane, which is the same instruction.
#ifndef TOVAN_SRC_SIMD_AVX512_HPP
#define TOVAN_SRC_SIMD_AVX512_HPP

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "op.hpp"

#if defined(__clang__)
#define TOVAN_AVX512_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw\"))), apply_to = function)")
#define TOVAN_AVX512_END _Pragma("clang attribute pop")
#else
#define TOVAN_AVX512_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw\")")
#define TOVAN_AVX512_END _Pragma("GCC pop_options")
#endif

TOVAN_AVX512_BEGIN
namespace tovan {
namespace avx512 {

using Block = __m512i;
using Mask = uint64_t;  // bit k for lane k
constexpr size_t block_bytes = 64;

TOVAN_OP Block load(const void *p) {
    TOVAN_COUNT_BLOCK();
    return _mm512_load_si512(p);
}
TOVAN_OP Block loadu(const void *p) { return _mm512_loadu_si512(p); }

TOVAN_OP Block zero() { return _mm512_setzero_si512(); }
TOVAN_OP Block set1(char b) { return _mm512_set1_epi8(b); }

// A mask as a vector: 0xFF in its lanes, 0 elsewhere.
TOVAN_OP Block spread(__mmask64 m) { return _mm512_movm_epi8(m); }

TOVAN_OP Block eq(Block a, Block b) { return spread(_mm512_cmpeq_epi8_mask(a, b)); }
TOVAN_OP Block min(Block a, Block b) { return _mm512_min_epu8(a, b); }
TOVAN_OP Block or_(Block a, Block b) { return _mm512_or_si512(a, b); }
TOVAN_OP Block and_(Block a, Block b) { return _mm512_and_si512(a, b); }
TOVAN_OP Block andnot(Block a, Block b) { return ~a & b; }
TOVAN_OP Block xor_(Block a, Block b) { return _mm512_xor_si512(a, b); }
TOVAN_OP Block sub(Block a, Block b) { return _mm512_sub_epi8(a, b); }

// The sign bits are a mask already.
TOVAN_OP Block high(Block v) { return spread(_mm512_movepi8_mask(v)); }
// The lanes from 0x80 up are the negative ones.
TOVAN_OP Block keep_low(Block v) { return _mm512_max_epi8(v, _mm512_setzero_si512()); }

// Unsigned compares exist here: v - lo below n.
TOVAN_OP Block within(Block v, unsigned char lo, unsigned n) {
    return spread(_mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                         _mm512_set1_epi8(static_cast<char>(n))));
}

// The byte shifts stay within 16-byte quarters: the byte that crosses into
// each comes from a block moved down by one quarter, next's first quarter
// behind v's last.
TOVAN_OP Block shift_in(Block v, Block next) {
    return _mm512_alignr_epi8(_mm512_maskz_alignr_epi32(0xFFFF, next, v, 4), v, 1);
}

// A 16-byte test value in every quarter.
TOVAN_OP Block widen(__m128i v) { return _mm512_maskz_broadcast_i32x4(0xFFFF, v); }

TOVAN_OP Mask mask(Block v) { return _mm512_movepi8_mask(v); }
TOVAN_OP Mask zeros(Block v) { return _mm512_testn_epi8_mask(v, v); }
TOVAN_OP bool any_zero(Block v) { return zeros(v) != 0; }
TOVAN_OP bool all_zero(Block v) { return zeros(v) == ~Mask{0}; }

constexpr unsigned lane_bits = 1;
TOVAN_OP unsigned lowest_lane(Mask m) { return static_cast<unsigned>(__builtin_ctzll(m)); }
TOVAN_OP Mask from_lane(size_t k) { return ~Mask{0} << k; }
TOVAN_OP Mask drop_lanes(Mask m, size_t k) { return m >> k; }

}  // namespace avx512
}  // namespace tovan
TOVAN_AVX512_END

#endif
