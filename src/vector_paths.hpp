// SPDX-License-Identifier: MIT
// The vector paths a call may take: the 16-byte operations of this build's
// instruction set (namespace vec), AVX2's beside them where the machine has
// it, and the one decision of when a call must leave them for the plain
// loops.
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

// TOVAN_FORCE_SSE2 (test builds) never takes AVX2, so that an AVX2 machine
// tests the SSE2 paths too.
#ifndef TOVAN_FORCE_SSE2
#define TOVAN_FORCE_SSE2 0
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

// True when this machine has AVX2 and the build may take it: asked once a
// scan has proved long, where the question costs little beside the scan
// (docs/performance.md), and never kept.
inline bool wide_scans() {
#if TOVAN_AVX2 && !TOVAN_FORCE_SSE2
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}

}  // namespace tovan

#endif
