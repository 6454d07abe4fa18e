// SPDX-License-Identifier: MIT
// The block operations: one vocabulary, spelt for each instruction set in a
// namespace of its own (sse2.hpp, avx2.hpp, avx512.hpp, neon.hpp), over
// which the scans are written (block_marks-inl.hpp, block_scans-inl.hpp) and
// the locale's tables are read (byte_set.hpp, c_space.hpp).  Every target's
// operations have the names and meanings below.  "all" is SSE2, AVX2,
// AVX-512BW and NEON; "16-byte" is SSE2 and NEON, which serve the table
// readers as well as the scans: AVX2 serves the scans of long strings and
// the counts over the case tables, and has 25 of the 32; AVX-512BW serves
// only the scans of long strings, and has 23.
//
//   Block                  block_bytes byte lanes: 16, 32 for AVX2, 64 for
//                          AVX-512BW
//   Mask                   a set of a block's lanes, lane_bits bits a lane
//                          (1, or 4 for NEON), lane 0 lowest; a lane's bits
//                          are all set or all clear
//
//   Loads and constants
//   load(p)                the aligned block at p; counted in the      all
//                          test builds (TOVAN_COUNT_BLOCK)
//   loadu(p)               the block at p, at any alignment            all
//   zero()                 every lane 0                                all
//   set1(b)                every lane b                                all
//   widen(v)               a 16-byte test value in every 16 bytes of   all
//                          a block, so that a test is built once for
//                          every width
//
//   Byte lanes: a compare gives 0xFF where it holds, else 0
//   eq(a, b)               a == b                                      all
//   min(a, b)              the unsigned minimum                        all
//   or_ and_ xor_          bitwise                                     all
//   andnot(a, b)           ~a & b                                      all
//   sub(a, b)              a - b, wrapping                             all
//   high(v)                v >= 0x80                                   all
//   keep_low(v)            v, with its lanes from 0x80 up made 0       all
//   within(v, lo, n)       lo <= v < lo + n, for n up to 128           all
//   shift_in(v, next)      lanes 1 and up of v, then lane 0 of next    all
//                          (no scan uses it at present)
//
//   Masks
//   mask(v)                the lanes of a compare's result that are    all
//                          set
//   zeros(v)               the lanes of v that are 0                   all
//   any_zero(v)            whether some lane of v is 0                 all
//   all_zero(v)            whether every lane of v is 0                all
//   lowest_lane(m)         the lowest lane in m, which must not be     all
//                          empty (trailing zeros of 0 are undefined)
//   from_lane(k)           lanes k and up                              all
//   drop_lanes(m, k)       m moved down by k lanes                     all
//   compact(m)             m as sixteen bits, bit k for lane k         16-byte
//
//   Wider lanes, for the locale's tables: 16-bit class entries, 32-bit case
//   entries
//   set1_16 set1_32        every 16- or 32-bit lane the value          16-byte
//   eq16 eq32              compares of 16- or 32-bit lanes             16-byte
//   narrow16(a, b)         two blocks of 16-bit compare results as     16-byte
//                          one of byte lanes, in order
//   narrow32(a, b, c, d)   four blocks of 32-bit compare results as    16-byte
//                          one of byte lanes, in order
//   saturate32(a, b, c, d) four blocks of 32-bit values as bytes,       16-byte,
//                          those outside 0..255 as 0 or 255, in order  AVX2
//   sum_bytes(v)           the sum of the byte lanes                   16-byte,
//                                                                      AVX2
#ifndef TOVAN_SRC_SIMD_OP_HPP
#define TOVAN_SRC_SIMD_OP_HPP

#include "../test_counters.hpp"

// Forced inline, as the intrinsics are: a scan exempt from the memory
// checkers must hold its loads itself.
#define TOVAN_OP __attribute__((always_inline)) inline

#endif
