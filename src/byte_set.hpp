// SPDX-License-Identifier: MIT
// Sets of byte values, and the sets a call derives from the locale's tables:
// the bytes that share a case mapping, and the whitespace bytes.
#ifndef TOVAN_SRC_BYTE_SET_HPP
#define TOVAN_SRC_BYTE_SET_HPP

#include <assert.h>
#include <stdint.h>

#include "locale_tables.hpp"
#include "scan.hpp"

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
#if TOVAN_SSE2 && defined(__GLIBC__)
    const __m128i w = _mm_set1_epi32(want);
    const __m128i *t = reinterpret_cast<const __m128i *>(table.raw());
    for (unsigned b = 0; b < 256; b += 16, t += 4) {
        const __m128i lo = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(t), w),
                                           _mm_cmpeq_epi32(_mm_loadu_si128(t + 1), w));
        const __m128i hi = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(t + 2), w),
                                           _mm_cmpeq_epi32(_mm_loadu_si128(t + 3), w));
        set.add16(b, static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))));
    }
#else
    for (unsigned b = 1; b < 256; ++b)
        if (table(static_cast<char>(b)) == want)
            set.add(b);
#endif
    set.remove(0);
    return set;
}

#if TOVAN_SSE2 && defined(__GLIBC__)
// How many of the 128 entries of a case table from `first` on hold want, a
// byte value from 1 to 127: 32 loads, where listing the set takes 64.  The
// entries are packed to bytes with saturation first; a value outside 0..255
// becomes 0 or 255, never want, so the count is exact.
inline unsigned count_mapping(const CaseTable &table, int want, unsigned first) {
    assert(want > 0 && want < 128 && (first == 0 || first == 128));
    const __m128i *t = reinterpret_cast<const __m128i *>(table.raw() + first);
    const __m128i w = _mm_set1_epi8(static_cast<char>(want));
    __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i, t += 4) {
        const __m128i a = _mm_packs_epi32(_mm_loadu_si128(t), _mm_loadu_si128(t + 1));
        const __m128i b = _mm_packs_epi32(_mm_loadu_si128(t + 2), _mm_loadu_si128(t + 3));
        sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(_mm_packus_epi16(a, b), w));
    }
    const __m128i halves = _mm_sad_epu8(sum, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
}
#endif

inline ByteMap whitespace(const SpaceTable &space) {
    ByteMap set;
#if TOVAN_SSE2 && defined(__GLIBC__)
    const __m128i bit = _mm_set1_epi16(static_cast<short>(_ISspace));
    const __m128i *t = reinterpret_cast<const __m128i *>(space.raw());
    for (unsigned b = 0; b < 256; b += 16, t += 2) {
        const __m128i lo = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(t), bit), bit);
        const __m128i hi = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(t + 1), bit), bit);
        set.add16(b, static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))));
    }
#else
    for (unsigned b = 1; b < 256; ++b)
        if (space(static_cast<char>(b)))
            set.add(b);
#endif
    set.remove(0);
    return set;
}

#if TOVAN_SSE2 && defined(__GLIBC__)
// The OR of n 16-byte loads, as a tree: a chain would wait on every load.
template <int N>
inline __m128i or_tree(const __m128i *p) {
    if constexpr (N == 1)
        return _mm_loadu_si128(p);
    else
        return _mm_or_si128(or_tree<N / 2>(p), or_tree<N - N / 2>(p + N / 2));
}

inline bool none_space(__m128i entries) {
    return zero_lanes(_mm_and_si128(entries, _mm_set1_epi16(static_cast<short>(_ISspace)))) == 0xFFFF;
}

// Zero when the class entries of block 1 (bytes 8..15) or 4 (32..39) have
// the whitespace bit where the C locale has it, at 9..13 or the space: with
// Exact, there alone; without, there at least.
template <bool Exact>
inline __m128i six_entries(const __m128i *t, int block) {
    const short s = static_cast<short>(_ISspace);
    const __m128i six = block == 1 ? _mm_setr_epi16(0, s, s, s, s, s, 0, 0) : _mm_setr_epi16(s, 0, 0, 0, 0, 0, 0, 0);
    const __m128i kept = Exact ? _mm_set1_epi16(s) : six;
    return _mm_xor_si128(_mm_and_si128(_mm_loadu_si128(t + block), kept), six);
}
#endif

// True when the six C whitespace bytes are whitespace in this locale: all a
// run of them needs.  Whether the byte that ends a run is whitespace too is
// for the caller to ask of that byte.
inline bool c_space_six(const SpaceTable &space) {
#if TOVAN_SSE2 && defined(__GLIBC__)
    const __m128i *t = reinterpret_cast<const __m128i *>(space.raw());
    return zero_lanes(_mm_or_si128(six_entries<false>(t, 1), six_entries<false>(t, 4))) == 0xFFFF;
#else
    (void)space;
    return false;  // nothing would use the answer
#endif
}

// True when the ASCII bytes that are whitespace are exactly the C locale's:
// the six are, and none of the other 122 entries in blocks 0..15 is.
inline bool c_space_ascii(const SpaceTable &space) {
#if TOVAN_SSE2 && defined(__GLIBC__)
    const __m128i *t = reinterpret_cast<const __m128i *>(space.raw());
    const __m128i others = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(t), or_tree<2>(t + 2)), or_tree<11>(t + 5));
    return none_space(others) && zero_lanes(_mm_or_si128(six_entries<true>(t, 1), six_entries<true>(t, 4))) == 0xFFFF;
#else
    (void)space;
    return false;
#endif
}

// True when no byte from 0x80 up is whitespace.
inline bool no_high_space(const SpaceTable &space) {
#if TOVAN_SSE2 && defined(__GLIBC__)
    return none_space(or_tree<16>(reinterpret_cast<const __m128i *>(space.raw() + 128)));
#else
    (void)space;
    return false;
#endif
}

}  // namespace tovan

#endif
