// SPDX-License-Identifier: MIT
// Which vector paths this build has (SSE2 with AVX2 beside it on x86-64,
// ASIMD on arm64, none elsewhere), and the one decision of when a call must
// leave them for the plain loops.
#ifndef TOVAN_SRC_VECTOR_PATHS_HPP
#define TOVAN_SRC_VECTOR_PATHS_HPP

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

// The test builds (TOVAN_COUNT_BLOCKS) count the aligned blocks that the
// vector scans read, in variables the test programs look up by name, so
// that they can tell on any machine which path a call took.  The library
// itself has neither.
#ifndef TOVAN_COUNT_BLOCKS
#define TOVAN_COUNT_BLOCKS 0
#endif
#ifndef TOVAN_FORCE_PLAIN
#define TOVAN_FORCE_PLAIN 0
#endif
#if TOVAN_COUNT_BLOCKS
extern "C" {
// Whether calls of this build may take vector paths at all.
__attribute__((visibility("default"), used)) inline const int tovan_test_vector_paths = TOVAN_VECTORS && !TOVAN_FORCE_PLAIN;
__attribute__((visibility("default"))) inline unsigned long tovan_test_blocks_read = 0;
}
#define TOVAN_COUNT_BLOCK() __atomic_fetch_add(&tovan_test_blocks_read, 1, __ATOMIC_RELAXED)
#endif

#if TOVAN_SSE2
#include "simd/sse2.hpp"
namespace tovan {
namespace vec = sse2;
}
#elif TOVAN_NEON
#include "simd/neon.hpp"
namespace tovan {
namespace vec = neon;
}
#endif

// AVX2 is asked of glibc per call (<sys/platform/x86.h>), never assumed:
// functions built for it live beside their SSE2 versions and are taken only
// where the machine has it.  TOVAN_FORCE_SSE2 (test builds) never takes them,
// so that an AVX2 machine tests the SSE2 paths too.
#ifndef TOVAN_FORCE_SSE2
#define TOVAN_FORCE_SSE2 0
#endif
#if TOVAN_SSE2 && defined(__GLIBC__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is C: its inline functions return _Bool, which clang does not
// take in C++ (gcc does).
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define TOVAN_AVX2 1
#include "simd/avx2.hpp"
#endif
#endif
#ifndef TOVAN_AVX2
#define TOVAN_AVX2 0
#endif

// TOVAN_HAVE_VALGRIND_H is the build's configure-time answer; a build that
// gives none looks for the header itself.
#if !defined(TOVAN_HAVE_VALGRIND_H) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#define TOVAN_HAVE_VALGRIND_H 1
#endif
#endif
#ifndef TOVAN_HAVE_VALGRIND_H
#define TOVAN_HAVE_VALGRIND_H 0
#endif
#if !TOVAN_FORCE_PLAIN && TOVAN_HAVE_VALGRIND_H
#include <valgrind/valgrind.h>
#endif

namespace tovan {

#if !TOVAN_FORCE_PLAIN && TOVAN_HAVE_VALGRIND_H
// RUNNING_ON_VALGRIND, without its cost on a short string: some 2 ns, a
// sixth of a 16-byte strichr().  The macro's marker rotates %rdi four times,
// where the compiler keeps the first argument, the string, which every
// later step then waits for; and it builds its six request words on the
// stack, behind a clobber of all memory.  The request here is the same, its
// words constant, and %rdi is given up to the marker.  Outside valgrind the
// sequence does nothing and leaves 0 in the result.
inline bool under_valgrind() {
#if defined(__x86_64__) && defined(__linux__) && defined(__SPECIAL_INSTRUCTION_PREAMBLE)
    static const unsigned long request[6] = {VG_USERREQ__RUNNING_ON_VALGRIND, 0, 0, 0, 0, 0};
    unsigned long running = 0, marker;
    __asm__ volatile(__SPECIAL_INSTRUCTION_PREAMBLE "xchgq %%rbx,%%rbx"
                     : "+d"(running), "=D"(marker)
                     : "a"(request), "m"(request)
                     : "cc");
    return running != 0;
#else
    return RUNNING_ON_VALGRIND != 0;
#endif
}
#endif

// True when the vector paths must give way to the plain loops: under
// valgrind, which cannot tell the block reads below from overreads, and in
// the test build that proves the plain loops alone (TOVAN_FORCE_PLAIN).
inline bool plain_loops_only() {
#if TOVAN_FORCE_PLAIN
    return true;
#elif TOVAN_HAVE_VALGRIND_H
    return under_valgrind();
#else
    return false;
#endif
}

}  // namespace tovan

#endif
