// SPDX-License-Identifier: MIT
// What the scans look for: one test per kind of set (a case pair, up to
// eight bytes, the C locale's whitespace, a run's stops), each zero at the
// bytes it marks, and the scans that take them.
#ifndef TOVAN_SRC_BYTE_TESTS_HPP
#define TOVAN_SRC_BYTE_TESTS_HPP

#include <assert.h>
#include <stdint.h>

#include "scan.hpp"

#if TOVAN_SSE2

namespace tovan {

// A byte of a pair that differs in one bit (as an ASCII letter and its
// capital do), or a single byte (bit 0), or the terminator; with High, also
// every byte from 0x80 up, for a look in the table.
template <bool High>
struct PairTest {
    char bit, both;
    __m128i operator()(__m128i v) const {
        const __m128i t = _mm_min_epu8(_mm_xor_si128(_mm_or_si128(v, _mm_set1_epi8(bit)), _mm_set1_epi8(both)), v);
        return High ? _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), t) : t;
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i operator()(__m256i v) const {
        const __m256i t = _mm256_min_epu8(
            _mm256_xor_si256(_mm256_or_si256(v, _mm256_set1_epi8(bit)), _mm256_set1_epi8(both)), v);
        return High ? _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), v), t) : t;
    }
#endif
};

// Zero at the bytes of a pair that differs in one bit (or a single byte, bit
// 0), and with High at every byte from 0x80 up; the terminator is not
// marked.
template <bool High>
struct InPair {
    __m128i bit, both;
    InPair(unsigned b, unsigned members) : bit(_mm_set1_epi8(static_cast<char>(b))), both(_mm_set1_epi8(static_cast<char>(members))) {}
    __m128i operator()(__m128i v) const {
        const __m128i t = _mm_xor_si128(_mm_or_si128(v, bit), both);
        return High ? _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), t) : t;
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i operator()(__m256i v) const {
        const __m256i t = _mm256_xor_si256(_mm256_or_si256(v, _mm256_broadcastsi128_si256(bit)),
                                           _mm256_broadcastsi128_si256(both));
        return High ? _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), v), t) : t;
    }
#endif
};

// 0xFF at the C locale's whitespace (9 to 13 and the space), zero elsewhere:
// 9..13 move to -128..-124, below -123 as signed bytes.
inline __m128i c_space_lanes(__m128i v) {
    const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), _mm_add_epi8(v, _mm_set1_epi8(128 - 9)));
    return _mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}
#if TOVAN_AVX2
TOVAN_TARGET_AVX2 inline __m256i c_space_lanes(__m256i v) {
    const __m256i controls = _mm256_cmpgt_epi8(_mm256_set1_epi8(-123), _mm256_add_epi8(v, _mm256_set1_epi8(128 - 9)));
    return _mm256_or_si256(controls, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')));
}
#endif

// strspace(): C whitespace, the terminator, and with High every byte from
// 0x80 up.
template <bool High>
struct SpaceTest {
    __m128i operator()(__m128i v) const {
        const __m128i t = _mm_andnot_si128(c_space_lanes(v), v);
        return High ? _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), t) : t;
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i operator()(__m256i v) const {
        const __m256i t = _mm256_andnot_si256(c_space_lanes(v), v);
        return High ? _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), v), t) : t;
    }
#endif
};

// The six C whitespace bytes, 9 to 13 and the space (index 5), each in all
// sixteen lanes: a stop set picks its tests from here with a load apiece.
struct SixLanes {
    alignas(16) unsigned char lanes[6][16];
};
constexpr SixLanes six_lanes = [] {
    SixLanes t{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 16; ++j)
            t.lanes[i][j] = static_cast<unsigned char>(i == 5 ? ' ' : 9 + i);
    return t;
}();

inline __m128i six_byte(unsigned i) {
    assert(i < 6);
    return _mm_load_si128(reinterpret_cast<const __m128i *>(six_lanes.lanes[i]));
}

// The bit of a byte among the six (bit k for 9 + k, bit 5 for the space), or
// 0 for any other byte.
inline unsigned six_bit(unsigned char b) {
    const unsigned k = b - 9u;
    return (k < 5 ? 1u : 0u) << (k & 31) | (b == ' ' ? 32u : 0u);
}

// _skipspace(): every byte but the C whitespace, and the Slots stops among
// it.
template <int Slots>
struct SkipTest {
    __m128i operator()(__m128i v) const {
        __m128i in = c_space_lanes(v);
        for (int i = 0; i < Slots; ++i)
            in = _mm_andnot_si128(_mm_cmpeq_epi8(v, stop[i]), in);
        return in;
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i operator()(__m256i v) const {
        __m256i in = c_space_lanes(v);
        for (int i = 0; i < Slots; ++i)
            in = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_broadcastsi128_si256(stop[i])), in);
        return in;
    }
#endif
    __m128i stop[Slots > 0 ? static_cast<size_t>(Slots) : 1];
};

// Every byte but the up to three members of a set (unused slots repeat one).
struct OutsideTest {
    __m128i m0, m1, m2;
    __m128i operator()(__m128i v) const {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, m0), _mm_cmpeq_epi8(v, m1)), _mm_cmpeq_epi8(v, m2));
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i operator()(__m256i v) const {
        const __m256i a = _mm256_cmpeq_epi8(v, _mm256_broadcastsi128_si256(m0));
        const __m256i b = _mm256_cmpeq_epi8(v, _mm256_broadcastsi128_si256(m1));
        return _mm256_or_si256(_mm256_or_si256(a, b), _mm256_cmpeq_epi8(v, _mm256_broadcastsi128_si256(m2)));
    }
#endif
};

// A set of 1 to 8 bytes.  in() is zero at its members, out() at the other
// bytes, the terminator among them.  A caller that has asked pair() can
// pass it as Pair, which takes the test out of the loop.
class Members {
public:
    Members(const unsigned char *set, int n) : n_(n), pair_(n == 2 && one_bit(set[0] ^ set[1])) {
        assert(n >= 1 && n <= 8);
        // Two members that differ in one bit, as a letter and its capital
        // do in ASCII: with that bit set in every byte, both read the same.
        bit_ = _mm_set1_epi8(static_cast<char>(set[0] ^ (n > 1 ? set[1] : set[0])));
        both_ = _mm_set1_epi8(static_cast<char>(set[0] | (n > 1 ? set[1] : set[0])));
        for (int i = 0; i < n; ++i)
            m_[i] = _mm_set1_epi8(static_cast<char>(set[i]));
    }
    bool pair() const { return pair_; }
    template <bool Pair = false>
    __m128i in(__m128i v) const {
        if (Pair || pair_)
            return _mm_xor_si128(_mm_or_si128(v, bit_), both_);
        __m128i d = _mm_xor_si128(v, m_[0]);
        for (int i = 1; i < n_; ++i)
            d = _mm_min_epu8(d, _mm_xor_si128(v, m_[i]));
        return d;
    }
#if TOVAN_AVX2
    TOVAN_TARGET_AVX2 __m256i in(__m256i v) const {
        if (pair_)
            return _mm256_xor_si256(_mm256_or_si256(v, _mm256_broadcastsi128_si256(bit_)),
                                    _mm256_broadcastsi128_si256(both_));
        __m256i d = _mm256_xor_si256(v, _mm256_broadcastsi128_si256(m_[0]));
        for (int i = 1; i < n_; ++i)
            d = _mm256_min_epu8(d, _mm256_xor_si256(v, _mm256_broadcastsi128_si256(m_[i])));
        return d;
    }
#endif
    template <bool Pair = false>
    __m128i out(__m128i v) const {
        if (Pair || pair_)
            return _mm_cmpeq_epi8(_mm_or_si128(v, bit_), both_);
        __m128i eq = _mm_cmpeq_epi8(v, m_[0]);
        for (int i = 1; i < n_; ++i)
            eq = _mm_or_si128(eq, _mm_cmpeq_epi8(v, m_[i]));
        return eq;
    }

private:
    int n_;
    bool pair_;
    __m128i bit_, both_, m_[8] = {};
};

template <bool Outside, bool Pair>
inline const char *scan_members(const char *s, const Members &m) {
    return scan_blocks(s, [&m](__m128i v) {
        return Outside ? m.out<Pair>(v) : _mm_min_epu8(m.in<Pair>(v), v);
    });
}

// The first byte that is in the set (of 1 to 8 members) or is the
// terminator; with Outside, the first that is not in it.
template <bool Outside>
inline const char *scan_set(const char *s, const unsigned char *set, int n) {
    const Members m(set, n);
    return m.pair() ? scan_members<Outside, true>(s, m) : scan_members<Outside, false>(s, m);
}

// The first position at or after s whose byte is in `first` and whose byte
// k (1 or more) on is in `second`, or nullptr when the string ends first;
// the k bytes from s on must be the string's.  The scan leads with the
// byte k on, in aligned blocks, so it reads no block past the one with the
// terminator, and looks back k bytes for the first; a look back may reach
// up to 15 bytes before s, which the caller's string must hold.
TOVAN_BLOCK_READS inline const char *scan_apart(const char *s, const Members &first, const Members &second,
                                                size_t k, size_t blocks = SIZE_MAX,
                                                const char **rest = nullptr) {
    assert(k >= 1);
    const char *lead = s + k;
    const uintptr_t off = reinterpret_cast<uintptr_t>(lead) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(lead - off);
    unsigned counted = ~0u << off;  // lanes before lead stand for places before s
    for (;; ++p, counted = ~0u) {
        const __m128i v = _mm_load_si128(p);
        const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i *>(reinterpret_cast<const char *>(p) - k));
        const unsigned nul = zero_lanes(v) & counted;
        unsigned hits = zero_lanes(_mm_or_si128(second.in(v), first.in(back))) & counted;
        if (nul)
            hits &= (nul & (0u - nul)) - 1;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits) - k;
        if (nul)
            return nullptr;
        if (--blocks == 0) {
            *rest = reinterpret_cast<const char *>(p + 1) - k;
            return nullptr;
        }
    }
}

#if TOVAN_AVX2
// scan_apart() in 32-byte blocks, for a string that has proved long; a look
// back may reach up to 31 bytes before s.
TOVAN_TARGET_AVX2 TOVAN_BLOCK_READS inline const char *scan_apart_avx2(const char *s, const Members &first,
                                                                      const Members &second, size_t k) {
    assert(k >= 1);
    const __m256i zero = _mm256_setzero_si256();
    auto marks = [zero](__m256i t) TOVAN_TARGET_AVX2 {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(t, zero)));
    };
    const char *lead = s + k;
    const uintptr_t off = reinterpret_cast<uintptr_t>(lead) & 31;
    const __m256i *p = reinterpret_cast<const __m256i *>(lead - off);
    uint32_t counted = ~uint32_t{0} << off;
    for (;; ++p, counted = ~uint32_t{0}) {
        const __m256i v = _mm256_load_si256(p);
        const __m256i back =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(reinterpret_cast<const char *>(p) - k));
        const uint32_t nul = marks(v) & counted;
        uint32_t hits = marks(_mm256_or_si256(second.in(v), first.in(back))) & counted;
        if (nul)
            hits &= (nul & (0u - nul)) - 1;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits) - k;
        if (nul)
            return nullptr;
    }
}
#endif

}  // namespace tovan

#endif  // TOVAN_SSE2

#endif
