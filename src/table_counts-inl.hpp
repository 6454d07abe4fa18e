// SPDX-License-Identifier: MIT
// Counts over the ASCII half of a case table, for one instruction set:
// written once over the block operations of simd/op.hpp and built once per
// target by byte_set.hpp, as the scans are by scan.hpp (hence -inl, and no
// include guard).
#ifndef TOVAN_TARGET
#error "TOVAN_TARGET names the instruction set to build for (see byte_set.hpp)"
#endif

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "simd/op.hpp"
#include "vector_paths.hpp"

namespace tovan {
namespace TOVAN_TARGET {

// How many of the 128 entries from t on hold want, a byte value from 1 to
// 127.  The entries are packed to bytes with saturation first; a value
// outside 0..255 becomes 0 or 255, never want, so the count is exact.  A
// byte lane counts at most 128 / block_bytes hits, far from wrapping.
inline unsigned count_mapping_at(const int32_t *t, int want) {
    assert(want > 0 && want < 128);
    constexpr size_t per = block_bytes / 4;  // 32-bit entries a block holds
    const Block w = set1(static_cast<char>(want));
    Block sum = zero();
#pragma GCC unroll 8
    for (size_t i = 0; i < 128; i += block_bytes, t += block_bytes)
        sum = sub(sum, eq(saturate32(loadu(t), loadu(t + per), loadu(t + 2 * per), loadu(t + 3 * per)), w));
    return sum_bytes(sum);
}

}  // namespace TOVAN_TARGET
}  // namespace tovan
