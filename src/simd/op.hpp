// SPDX-License-Identifier: MIT
// How every instruction set's block operations are declared.
#ifndef TOVAN_SRC_SIMD_OP_HPP
#define TOVAN_SRC_SIMD_OP_HPP

// Forced inline, as the intrinsics are: a scan exempt from the memory
// checkers must hold its loads itself.
#define TOVAN_OP __attribute__((always_inline)) inline

// What an aligned block load counts: nothing, but in the test builds
// (vector_paths.hpp).
#ifndef TOVAN_COUNT_BLOCK
#define TOVAN_COUNT_BLOCK() static_cast<void>(0)
#endif

#endif
