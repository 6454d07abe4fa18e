// SPDX-License-Identifier: MIT
// What the test builds of the library export for the test programs, which
// look the variables up by name: whether calls may take vector paths at
// all, and how many aligned blocks the vector scans have read, so that they
// can tell on any machine which path a call took.  The library itself has
// neither; its block loads count nothing.
#ifndef TOVAN_SRC_TEST_COUNTERS_HPP
#define TOVAN_SRC_TEST_COUNTERS_HPP

#include "simd_targets.hpp"

// TOVAN_COUNT_BLOCKS: this is a test build.  TOVAN_FORCE_PLAIN: a test
// build whose calls always leave the vector paths for the plain loops.
#ifndef TOVAN_COUNT_BLOCKS
#define TOVAN_COUNT_BLOCKS 0
#endif
#ifndef TOVAN_FORCE_PLAIN
#define TOVAN_FORCE_PLAIN 0
#endif

#if TOVAN_COUNT_BLOCKS
extern "C" {
__attribute__((visibility("default"), used)) inline const int tovan_test_vector_paths =
    TOVAN_VECTORS && !TOVAN_FORCE_PLAIN;
__attribute__((visibility("default"))) inline unsigned long tovan_test_blocks_read = 0;
}
// What an aligned block load counts.
#define TOVAN_COUNT_BLOCK() __atomic_fetch_add(&tovan_test_blocks_read, 1, __ATOMIC_RELAXED)
#else
#define TOVAN_COUNT_BLOCK() static_cast<void>(0)
#endif

#endif
