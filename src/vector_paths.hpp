// SPDX-License-Identifier: MIT
// The vector paths a call may take: the 16-byte operations of this build's
// instruction set (namespace vec), AVX2's and AVX-512BW's beside them where
// the machine has them, and the one decision of when a call must leave them
// for the plain loops.
#ifndef TOVAN_SRC_VECTOR_PATHS_HPP
#define TOVAN_SRC_VECTOR_PATHS_HPP

#include "simd_targets.hpp"
#include "test_counters.hpp"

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

#if TOVAN_AVX2
#include "simd/avx2.hpp"
#include "x86_features.hpp"
#endif
#if TOVAN_AVX512
#include "simd/avx512.hpp"
#endif

// The test builds that stop short of the widest: TOVAN_FORCE_SSE2 never
// takes AVX2 or AVX-512, TOVAN_FORCE_AVX2 never AVX-512, so that a machine
// with AVX-512 tests the narrower paths too.
#ifndef TOVAN_FORCE_SSE2
#define TOVAN_FORCE_SSE2 0
#endif
#ifndef TOVAN_FORCE_AVX2
#define TOVAN_FORCE_AVX2 0
#endif

#if !TOVAN_FORCE_PLAIN
#include "valgrind.hpp"
#endif

namespace tovan {

// True when the vector paths must give way to the plain loops: under
// valgrind, which cannot tell the block reads from overreads, and in the
// test build that proves the plain loops alone (TOVAN_FORCE_PLAIN).
inline bool plain_loops_only() {
#if TOVAN_FORCE_PLAIN
    return true;
#elif TOVAN_HAVE_VALGRIND_H
    return under_valgrind();
#else
    return false;
#endif
}

// The widest blocks a long scan may take.
enum class Width { narrow, avx2, avx512 };

// The widest up to `widest` that this machine has and the build may take:
// asked once a scan has proved long, where the question costs little beside
// the scan (docs/performance.md), and never kept.  glibc calls AVX-512BW
// active only where the system also saves its registers.  A machine said to
// have AVX-512 has AVX2 too, whose code a caller may take for other work.
inline Width wide_scans(Width widest = Width::avx512) {
#if TOVAN_AVX512 && !TOVAN_FORCE_SSE2 && !TOVAN_FORCE_AVX2
    if (widest == Width::avx512 && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX2))
        return Width::avx512;
#else
    static_cast<void>(widest);
#endif
#if TOVAN_AVX2 && !TOVAN_FORCE_SSE2
    if (CPU_FEATURE_ACTIVE(AVX2))
        return Width::avx2;
#endif
    return Width::narrow;
}

}  // namespace tovan

#endif
