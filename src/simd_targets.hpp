// SPDX-License-Identifier: MIT
// Which instruction sets this build has block operations for: SSE2 on
// x86-64, with AVX2 and AVX-512BW beside it where glibc can say whether the
// machine has them; ASIMD on arm64; none elsewhere.  Macros only, each 0 or
// 1.
#ifndef TOVAN_SRC_SIMD_TARGETS_HPP
#define TOVAN_SRC_SIMD_TARGETS_HPP

#include <stdint.h>  // glibc's, for __GLIBC__

// TOVAN_NO_SIMD builds the plain loops alone, as on a machine without
// vectors, so that they are built and tested everywhere.
#ifndef TOVAN_NO_SIMD
#define TOVAN_NO_SIMD 0
#endif
#if defined(__SSE2__) && !TOVAN_NO_SIMD
#define TOVAN_SSE2 1
#else
#define TOVAN_SSE2 0
#endif
// Every arm64 processor has ASIMD; its masks are laid out for little-endian
// lanes.
#if defined(__aarch64__) && defined(__ARM_NEON) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !TOVAN_NO_SIMD
#define TOVAN_NEON 1
#else
#define TOVAN_NEON 0
#endif
// The 16-byte scans, whichever instruction set spells them (namespace vec).
#define TOVAN_VECTORS (TOVAN_SSE2 || TOVAN_NEON)

// AVX2 is asked of glibc per call (<sys/platform/x86.h>), never assumed:
// functions built for it live beside their SSE2 versions and are taken only
// where the machine has it.
#if TOVAN_SSE2 && defined(__GLIBC__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#define TOVAN_AVX2 1
#endif
#endif
#ifndef TOVAN_AVX2
#define TOVAN_AVX2 0
#endif
// AVX-512BW likewise, on x86-64 alone: its 64-lane masks are 64-bit words.
#if TOVAN_AVX2 && defined(__x86_64__)
#define TOVAN_AVX512 1
#else
#define TOVAN_AVX512 0
#endif

#endif
