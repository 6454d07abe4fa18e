// SPDX-License-Identifier: MIT
// The block operations over ASIMD's 16-byte registers, which every arm64
// processor has: the vocabulary of op.hpp, spelt for aarch64.
//
// ASIMD has no instruction that gathers a bit from each byte.  A mask here
// is the compare result narrowed by a shift: each 16-bit pair of lanes
// shifted right by 4 and cut to its low byte leaves 4 bits a lane, 64 in
// all, in lane order (little-endian only).  Every lane's four bits are all
// set or all clear, so a mask's lowest set bit and the bits below it count
// lanes as a one-bit mask's do, four times over.
#ifndef TOVAN_SRC_SIMD_NEON_HPP
#define TOVAN_SRC_SIMD_NEON_HPP

#include <arm_neon.h>
#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "op.hpp"

namespace tovan {
namespace neon {

using Block = uint8x16_t;
using Mask = uint64_t;  // bits 4k to 4k + 3 for lane k
constexpr size_t block_bytes = 16;

// ASIMD loads need no alignment; the scans' blocks are aligned all the same,
// since that alone keeps them within a page.
TOVAN_OP Block load(const void *p) {
    assert((reinterpret_cast<uintptr_t>(p) & 15) == 0);
    TOVAN_COUNT_BLOCK();
    return vld1q_u8(static_cast<const uint8_t *>(p));
}
TOVAN_OP Block loadu(const void *p) { return vld1q_u8(static_cast<const uint8_t *>(p)); }

TOVAN_OP Block zero() { return vdupq_n_u8(0); }
TOVAN_OP Block set1(char b) { return vdupq_n_u8(static_cast<uint8_t>(b)); }

TOVAN_OP Block eq(Block a, Block b) { return vceqq_u8(a, b); }
TOVAN_OP Block min(Block a, Block b) { return vminq_u8(a, b); }
TOVAN_OP Block or_(Block a, Block b) { return vorrq_u8(a, b); }
TOVAN_OP Block and_(Block a, Block b) { return vandq_u8(a, b); }
TOVAN_OP Block andnot(Block a, Block b) { return vbicq_u8(b, a); }
TOVAN_OP Block xor_(Block a, Block b) { return veorq_u8(a, b); }
TOVAN_OP Block sub(Block a, Block b) { return vsubq_u8(a, b); }

TOVAN_OP Block high(Block v) { return vcltzq_s8(vreinterpretq_s8_u8(v)); }
// The lanes from 0x80 up are the negative ones.
TOVAN_OP Block keep_low(Block v) { return vreinterpretq_u8_s8(vmaxq_s8(vreinterpretq_s8_u8(v), vdupq_n_s8(0))); }

// ASIMD compares unsigned bytes: one subtraction moves the range to 0..n-1.
TOVAN_OP Block within(Block v, unsigned char lo, unsigned n) {
    return vcltq_u8(vsubq_u8(v, vdupq_n_u8(lo)), vdupq_n_u8(static_cast<uint8_t>(n)));
}

TOVAN_OP Block shift_in(Block v, Block next) { return vextq_u8(v, next, 1); }

TOVAN_OP Block widen(Block v) { return v; }

TOVAN_OP Mask mask(Block v) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(v), 4)), 0);
}
TOVAN_OP Mask zeros(Block v) { return mask(vceqzq_u8(v)); }
// A reduction answers these with no mask at all.
TOVAN_OP bool any_zero(Block v) { return vminvq_u8(v) == 0; }
TOVAN_OP bool all_zero(Block v) { return vmaxvq_u8(v) == 0; }

constexpr unsigned lane_bits = 4;
TOVAN_OP unsigned lowest_lane(Mask m) { return static_cast<unsigned>(__builtin_ctzll(m)) >> 2; }
TOVAN_OP Mask from_lane(size_t k) { return ~uint64_t{0} << (4 * k); }
TOVAN_OP Mask drop_lanes(Mask m, size_t k) { return m >> (4 * k); }
// The mask as sixteen bits, bit k for lane k: one bit of each lane's four,
// gathered by halving the gaps between them four times.
TOVAN_OP unsigned compact(Mask m) {
    m &= 0x1111111111111111u;
    m = (m | m >> 3) & 0x0303030303030303u;
    m = (m | m >> 6) & 0x000F000F000F000Fu;
    m = (m | m >> 12) & 0x000000FF000000FFu;
    return static_cast<unsigned>((m | m >> 24) & 0xFFFF);
}

TOVAN_OP Block set1_16(short v) { return vreinterpretq_u8_s16(vdupq_n_s16(v)); }
TOVAN_OP Block set1_32(int v) { return vreinterpretq_u8_s32(vdupq_n_s32(v)); }
TOVAN_OP Block eq16(Block a, Block b) {
    return vreinterpretq_u8_u16(vceqq_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
}
TOVAN_OP Block eq32(Block a, Block b) {
    return vreinterpretq_u8_u32(vceqq_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
}
// The compare results are 0 or all ones, which the plain narrowing keeps.
TOVAN_OP Block narrow16(Block a, Block b) {
    return vcombine_u8(vmovn_u16(vreinterpretq_u16_u8(a)), vmovn_u16(vreinterpretq_u16_u8(b)));
}
TOVAN_OP Block narrow32(Block a, Block b, Block c, Block d) {
    const uint16x8_t ab = vcombine_u16(vmovn_u32(vreinterpretq_u32_u8(a)), vmovn_u32(vreinterpretq_u32_u8(b)));
    const uint16x8_t cd = vcombine_u16(vmovn_u32(vreinterpretq_u32_u8(c)), vmovn_u32(vreinterpretq_u32_u8(d)));
    return vcombine_u8(vmovn_u16(ab), vmovn_u16(cd));
}
TOVAN_OP Block saturate32(Block a, Block b, Block c, Block d) {
    const int16x8_t ab = vcombine_s16(vqmovn_s32(vreinterpretq_s32_u8(a)), vqmovn_s32(vreinterpretq_s32_u8(b)));
    const int16x8_t cd = vcombine_s16(vqmovn_s32(vreinterpretq_s32_u8(c)), vqmovn_s32(vreinterpretq_s32_u8(d)));
    return vcombine_u8(vqmovun_s16(ab), vqmovun_s16(cd));
}
TOVAN_OP unsigned sum_bytes(Block v) { return vaddlvq_u8(v); }

}  // namespace neon
}  // namespace tovan

#endif
