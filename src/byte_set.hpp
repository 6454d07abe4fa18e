// SPDX-License-Identifier: MIT
// Sets of byte values, and the sets a call derives from the locale's tables:
// the bytes that share a case mapping, and the whitespace bytes.
#ifndef TOVAN_SRC_BYTE_SET_HPP
#define TOVAN_SRC_BYTE_SET_HPP

#include <assert.h>
#include <stdint.h>

#include "locale_tables.hpp"
#include "vector_paths.hpp"

namespace tovan {

// A set of byte values, 1 to 255, as a bitmap.
class ByteMap {
public:
    void add(unsigned b) {
        assert(b < 256);
        w_[b >> 6] |= uint64_t{1} << (b & 63);
    }
    void remove(unsigned b) {
        assert(b < 256);
        w_[b >> 6] &= ~(uint64_t{1} << (b & 63));
    }
    // Bytes first..first+15, one bit each.
    void add16(unsigned first, unsigned bits) {
        assert(first % 16 == 0 && first < 256);
        w_[first >> 6] |= static_cast<uint64_t>(bits & 0xFFFF) << (first & 63);
    }
    // The members in increasing order, if there are at most max of them.
    int list(unsigned char *out, int max) const {
        int n = 0;
        for (unsigned i = 0; i < 4; ++i)
            for (uint64_t w = w_[i]; w; w &= w - 1) {
                if (n == max)
                    return -1;
                out[n++] = static_cast<unsigned char>(i * 64 + static_cast<unsigned>(__builtin_ctzll(w)));
            }
        return n;
    }

private:
    uint64_t w_[4] = {};
};

// The bytes (1..255) that a case table maps to `want`, and the whitespace
// bytes: 256 table entries each, compared sixteen at a time where vectors
// are at hand.
inline ByteMap same_mapping(const CaseTable &table, int want) {
    ByteMap set;
#if TOVAN_VECTORS && defined(__GLIBC__)
    using namespace vec;
    const Block w = set1_32(want);
    const int32_t *t = table.raw();
    for (unsigned b = 0; b < 256; b += 16, t += 16) {
        const Block hits =
            narrow32(eq32(loadu(t), w), eq32(loadu(t + 4), w), eq32(loadu(t + 8), w), eq32(loadu(t + 12), w));
        set.add16(b, compact(mask(hits)));
    }
#else
    for (unsigned b = 1; b < 256; ++b)
        if (table(static_cast<char>(b)) == want)
            set.add(b);
#endif
    set.remove(0);
    return set;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
}  // namespace tovan

// count_mapping_at(), as namespace vec names it, and for AVX2 beside it.
#if TOVAN_SSE2
#define TOVAN_TARGET sse2
#else
#define TOVAN_TARGET neon
#endif
#include "table_counts-inl.hpp"
#undef TOVAN_TARGET

#if TOVAN_AVX2
TOVAN_AVX2_BEGIN
#define TOVAN_TARGET avx2
#include "table_counts-inl.hpp"
#undef TOVAN_TARGET
TOVAN_AVX2_END
#endif

namespace tovan {

// How many of the 128 entries of a case table from `first` on hold want, a
// byte value from 1 to 127: 32 loads of 16 bytes, where listing the set
// takes 64; with `wide` (wide_scans() has said yes), 16 loads of 32.
inline unsigned count_mapping(const CaseTable &table, int want, unsigned first, bool wide = false) {
    assert(want > 0 && want < 128 && (first == 0 || first == 128));
#if TOVAN_AVX2
    if (wide)
        return avx2::count_mapping_at(table.raw() + first, want);
#else
    (void)wide;
#endif
    return vec::count_mapping_at(table.raw() + first, want);
}
#endif

inline ByteMap whitespace(const SpaceTable &space) {
    ByteMap set;
#if TOVAN_VECTORS && defined(__GLIBC__)
    using namespace vec;
    const Block bit = set1_16(static_cast<short>(_ISspace));
    const unsigned short *t = space.raw();
    for (unsigned b = 0; b < 256; b += 16, t += 16) {
        const Block lo = eq16(and_(loadu(t), bit), bit), hi = eq16(and_(loadu(t + 8), bit), bit);
        set.add16(b, compact(mask(narrow16(lo, hi))));
    }
#else
    for (unsigned b = 1; b < 256; ++b)
        if (space(static_cast<char>(b)))
            set.add(b);
#endif
    set.remove(0);
    return set;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
// The OR of the n blocks of eight class entries from t on, as a tree: a
// chain would wait on every load.
template <int N>
inline vec::Block or_tree(const unsigned short *t) {
    if constexpr (N == 1)
        return vec::loadu(t);
    else
        return vec::or_(or_tree<N / 2>(t), or_tree<N - N / 2>(t + 8 * (N / 2)));
}

inline bool none_space(vec::Block entries) {
    return vec::all_zero(vec::and_(entries, vec::set1_16(static_cast<short>(_ISspace))));
}
#endif

// True when no byte from 0x80 up is whitespace.
inline bool no_high_space(const SpaceTable &space) {
#if TOVAN_VECTORS && defined(__GLIBC__)
    return none_space(or_tree<16>(space.raw() + 128));
#else
    (void)space;
    return false;
#endif
}

}  // namespace tovan

#endif
