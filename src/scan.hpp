// SPDX-License-Identifier: MIT
// Vector scans of NUL-terminated strings: sixteen bytes at a time near the
// start, groups of four blocks further on, 64-byte blocks where the machine
// has AVX-512BW (else 32-byte ones where it has AVX2) once a string has
// proved long.  The scans themselves are block_scans-inl.hpp, built here
// once for each instruction set the build has; what is here chooses between
// them.
#ifndef TOVAN_SRC_SCAN_HPP
#define TOVAN_SRC_SCAN_HPP

#include <stddef.h>

#include "byte_tests.hpp"
#include "vector_paths.hpp"

namespace tovan {

// Short strings are scanned byte by byte: deriving a byte set from the
// locale's tables costs more than the vector scan saves below this length.
constexpr size_t plain_scan_bytes = 64;

}  // namespace tovan

#if TOVAN_VECTORS

// The 16-byte scans, as namespace vec names them.  Whatever the -inl files
// include is in by the time the wide builds below include them again, so
// none of it becomes AVX2 or AVX-512 code.
#if TOVAN_SSE2
#define TOVAN_TARGET sse2
#else
#define TOVAN_TARGET neon
#endif
#include "block_scans-inl.hpp"
#undef TOVAN_TARGET

#if TOVAN_AVX2
TOVAN_AVX2_BEGIN
#define TOVAN_TARGET avx2
#include "block_scans-inl.hpp"
#undef TOVAN_TARGET
TOVAN_AVX2_END
#endif

#if TOVAN_AVX512
TOVAN_AVX512_BEGIN
#define TOVAN_TARGET avx512
#include "block_scans-inl.hpp"
#undef TOVAN_TARGET
TOVAN_AVX512_END
#endif

namespace tovan {

// Whether a test is as cheap a byte in 64-byte blocks as in 32-byte ones.
// AVX-512's compares give mask registers, so a test built of compares (the
// whitespace tests) pays a spread back to a vector for each, and does more
// work a byte than with AVX2 (docs/performance.md); a case pair's test
// needs no compare.
template <class Test>
constexpr bool wide_blocks_pay = false;
template <bool High>
constexpr bool wide_blocks_pay<PairOrEnd<High>> = true;

// The rest of a string that has proved long, from the 64-byte boundary s:
// in the widest blocks this machine has that pay for the test.
template <class Test>
__attribute__((noinline)) const char *scan_far(const char *s, Test test) {
#if TOVAN_AVX2
    const Width width = wide_scans(wide_blocks_pay<Test> ? Width::avx512 : Width::avx2);
#if TOVAN_AVX512
    if constexpr (wide_blocks_pay<Test>)
        if (width == Width::avx512)
            return avx512::scan_groups(s, test);
#endif
    if (width == Width::avx2)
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
