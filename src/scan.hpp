// SPDX-License-Identifier: MIT
// Vector scans of NUL-terminated strings: sixteen bytes at a time near the
// start, groups of four blocks further on, 32-byte blocks where the machine
// has AVX2 once a string has proved long.  The scans themselves are
// block_scans.hpp, built here once for each instruction set the build has;
// what is here chooses between them.
#ifndef TOVAN_SRC_SCAN_HPP
#define TOVAN_SRC_SCAN_HPP

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "vector_paths.hpp"

namespace tovan {

// Short strings are scanned byte by byte: deriving a byte set from the
// locale's tables costs more than the vector scan saves below this length.
constexpr size_t plain_scan_bytes = 64;

}  // namespace tovan

#if TOVAN_VECTORS

// The block reads are exempt from the memory checkers (see block_scans.hpp).
#define TOVAN_BLOCK_READS __attribute__((no_sanitize_address, no_sanitize_thread))

// The short scans are forced inline into their callers, whose tests they
// take as constants.  Not under a sanitizer: inlined, they would lose their
// exemption, so there they stay functions of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVAN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVAN_SANITIZED 1
#endif
#endif
#if defined(TOVAN_SANITIZED)
#define TOVAN_SCAN_INLINE inline
#else
#define TOVAN_SCAN_INLINE __attribute__((always_inline)) inline
#endif

// The branch taken when a scan's first block holds its end, laid out as
// the rarer case, after the code that goes on: left to itself, gcc's guess
// flips with the code around the scan, and the short strings that go on
// past their first block then pay a taken branch.
#define TOVAN_LATER(x) __builtin_expect((x) != 0, 0)

#include "byte_tests.hpp"

namespace tovan {

// Past this many groups after the first group boundary a string counts as
// long: worth asking whether the machine has AVX2, or deriving a set.
constexpr int near_groups = 4;

#if TOVAN_SSE2
namespace sse2 {
#include "block_scans.hpp"
}  // namespace sse2
#elif TOVAN_NEON
namespace neon {
#include "block_scans.hpp"
}  // namespace neon
#endif

}  // namespace tovan

#if TOVAN_AVX2
TOVAN_AVX2_BEGIN
namespace tovan {
namespace avx2 {
#include "block_scans.hpp"
}  // namespace avx2
}  // namespace tovan
TOVAN_AVX2_END
#endif

namespace tovan {

// The rest of a string that has proved long, from the 64-byte boundary s:
// with AVX2 where this machine has it.
template <class Test>
__attribute__((noinline)) const char *scan_far(const char *s, Test test) {
#if TOVAN_AVX2
    if (wide_scans())
        return avx2::scan_groups(s, test);
#endif
    return vec::scan_groups(s, test);
}

// The first marked byte from s on, for a scan that scan_near() has begun:
// from s itself, or with `far` from the boundary where it left off.
template <class Test>
inline const char *scan_rest(const char *s, const Test &test, bool far) {
    const char *rest = s;
    const char *at = far ? nullptr : vec::scan_near(s, test, rest);
    return at ? at : scan_far(rest, test);
}

}  // namespace tovan

#endif  // TOVAN_VECTORS

#endif
