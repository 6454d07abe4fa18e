// SPDX-License-Identifier: MIT
// The block operations: one vocabulary, spelt once for each instruction set
// in a namespace of its own (sse2.hpp, avx2.hpp, neon.hpp), in which the
// scans are written (block_scans-inl.hpp, block_marks-inl.hpp) and the
// locale's tables are read (byte_set.hpp).  Every target's room offers the
// names below with these meanings; "all" is SSE2, AVX2 and NEON, "16-byte"
// is SSE2 and NEON, which the table readers use and AVX2 need not offer
// (it has 22 of the 31).
//
//   Block            a vector of block_bytes byte lanes (16; 32 for AVX2)
//   Mask             a bit set over a block's lanes, lane_bits bits a lane
//                    (1; 4 for NEON), lane 0 lowest; all a lane's bits are
//                    set or clear together
//
//   Loads, constants                                         targets
//   load(p)          the aligned block at p; counted in the  all
//                    test builds (TOVAN_COUNT_BLOCK)
//   loadu(p)         the block at p, any alignment           all
//   zero()           every lane 0                            all
//   set1(b)          every lane b                            all
//   widen(v)         a 16-byte test value in every 16 bytes  all
//                    of a block (a test built for every width)
//
//   Byte lanes: compares give 0xFF where they hold, else 0
//   eq(a, b)         a == b                                  all
//   min(a, b)        the unsigned minimum                    all
//   or_, and_, xor_  bitwise                                 all
//   andnot(a, b)     ~a & b                                  all
//   sub(a, b)        a - b, wrapping                         all
//   high(v)          v >= 0x80                               all
//   within(v, lo, n) lo <= v < lo + n, for n <= 128          all
//   shift_in(v, nx)  lanes 1.. of v then lane 0 of nx        all
//                    (no scan uses it at present)
//
//   Masks
//   mask(v)          the lanes of a compare's result that    all
//                    are set
//   zeros(v)         the lanes of v that are 0               all
//   any_zero(v)      whether some lane of v is 0             all
//   all_zero(v)      whether every lane of v is 0            all
//   first_lane(m)    the lowest lane in m; m must not be     all
//                    empty (its bit count is undefined)
//   from_lane(k)     lanes k and up                          all
//   drop_lanes(m, k) m shifted down by k lanes               all
//   compact(m)       m as sixteen bits, bit k for lane k     16-byte
//
//   Wider lanes, for the locale's tables (16-bit class entries, 32-bit
//   case entries)
//   set1_16, set1_32 every 16- or 32-bit lane the value     16-byte
//   eq16, eq32       compares of 16- or 32-bit lanes        16-byte
//   narrow16(a, b)   two blocks of 16-bit compare results   16-byte
//                    as one of byte lanes, in order
//   narrow32(a..d)   four blocks of 32-bit compare results  16-byte
//                    as one of byte lanes, in order
//   saturate32(a..d) four blocks of 32-bit values as bytes,  16-byte
//                    those outside 0..255 as 0 or 255
//   sum_bytes(v)     the sum of the sixteen byte lanes      16-byte
#ifndef TOVAN_SRC_SIMD_OP_HPP
#define TOVAN_SRC_SIMD_OP_HPP

#include "../test_counters.hpp"

// Forced inline, as the intrinsics are: a scan exempt from the memory
// checkers must hold its loads itself.
#define TOVAN_OP __attribute__((always_inline)) inline

#endif
