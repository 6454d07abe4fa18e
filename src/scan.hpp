// SPDX-License-Identifier: MIT
// Vector scans of NUL-terminated strings, sixteen bytes at a time, and the
// one decision of when they step aside for plain loops.
//
// One lane convention throughout: a test maps a block of sixteen bytes to a
// vector whose zero lanes are the bytes it looks for.  The terminator is a
// zero byte already, so a test keeps it zero at no cost, and the hits of
// several blocks combine with one unsigned minimum.
#ifndef TOVAN_SRC_SCAN_HPP
#define TOVAN_SRC_SCAN_HPP

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "locale_tables.hpp"

// TOVAN_NO_SIMD builds the plain loops alone, as on a machine without SSE2,
// so that they are built and tested everywhere.
#ifndef TOVAN_NO_SIMD
#define TOVAN_NO_SIMD 0
#endif
#if defined(__SSE2__) && !TOVAN_NO_SIMD
#include <emmintrin.h>
#define TOVAN_SSE2 1
#else
#define TOVAN_SSE2 0
#endif

// TOVAN_HAVE_VALGRIND_H is the build's configure-time answer; a build that
// gives none looks for the header itself.
#if !defined(TOVAN_HAVE_VALGRIND_H) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#define TOVAN_HAVE_VALGRIND_H 1
#endif
#endif
#ifndef TOVAN_HAVE_VALGRIND_H
#define TOVAN_HAVE_VALGRIND_H 0
#endif
#ifndef TOVAN_FORCE_PLAIN
#define TOVAN_FORCE_PLAIN 0
#endif
#if !TOVAN_FORCE_PLAIN && TOVAN_HAVE_VALGRIND_H
#include <valgrind/valgrind.h>
#endif

namespace tovan {

// Short strings are scanned byte by byte: deriving a byte set from the
// locale's tables costs more than the vector scan saves below this length.
constexpr size_t plain_scan_bytes = 64;

// True when the vector paths must give way to the plain loops: under
// valgrind, which cannot tell the block reads below from overreads, and in
// the test build that proves the plain loops alone (TOVAN_FORCE_PLAIN).
inline bool plain_loops_only() {
#if TOVAN_FORCE_PLAIN
    return true;
#elif TOVAN_HAVE_VALGRIND_H
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

#if TOVAN_SSE2

// Every scan reads whole aligned 16-byte blocks, from the one holding the
// first byte to the one holding the terminator.  Such a block may hold bytes
// after the terminator, but never lies in another page than it, so nothing
// unmapped is touched (the C library's own string functions read the same
// way); neither does an aligned group of four blocks, which cannot cross a
// page either.  The memory checkers cannot tell that from a real overread:
// these functions are exempt from ASan's and TSan's instrumentation, and
// under valgrind plain_loops_only() keeps callers away from them.
#define TOVAN_BLOCK_READS __attribute__((no_sanitize_address, no_sanitize_thread))

inline unsigned zero_lanes(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

// The first byte at or after s that test() marks; test() must mark the
// terminator.
template <class Test>
TOVAN_BLOCK_READS inline const char *scan_blocks(const char *s, Test test) {
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(s - off);
    unsigned m = zero_lanes(test(_mm_load_si128(p))) >> off;
    if (m)
        return s + __builtin_ctz(m);
    // Single blocks up to a 64-byte boundary, then four at a time.
    for (++p; reinterpret_cast<uintptr_t>(p) & 63; ++p) {
        m = zero_lanes(test(_mm_load_si128(p)));
        if (m)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(m);
    }
    for (;; p += 4) {
        const __m128i a = test(_mm_load_si128(p)), b = test(_mm_load_si128(p + 1)),
                      c = test(_mm_load_si128(p + 2)), d = test(_mm_load_si128(p + 3));
        if (zero_lanes(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)))) {
            const uint64_t all = static_cast<uint64_t>(zero_lanes(a)) |
                                 static_cast<uint64_t>(zero_lanes(b)) << 16 |
                                 static_cast<uint64_t>(zero_lanes(c)) << 32 |
                                 static_cast<uint64_t>(zero_lanes(d)) << 48;
            return reinterpret_cast<const char *>(p) + __builtin_ctzll(all);
        }
    }
}

// A set of 1 to 8 bytes.  in() is zero at its members, out() at the other
// bytes, the terminator among them.  A caller that has asked pair() can
// pass it as Pair, which takes the test out of the loop.
class Members {
public:
    Members(const unsigned char *set, int n) : n_(n), pair_(n == 2 && __builtin_popcount(set[0] ^ set[1]) == 1) {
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

// scan_set() for the C locale's whitespace (9 to 13 and the space).
template <bool Outside>
inline const char *scan_c_space(const char *s) {
    const __m128i tab = _mm_set1_epi8(9), four = _mm_set1_epi8(4), blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    return scan_blocks(s, [=](__m128i v) {
        // Zero at whitespace: 9..13 saturate to 0 after -9 -4, ' ' xors to 0.
        const __m128i ws = _mm_min_epu8(_mm_subs_epu8(_mm_sub_epi8(v, tab), four), _mm_xor_si128(v, blank));
        return Outside ? _mm_cmpeq_epi8(ws, zero) : _mm_min_epu8(ws, v);
    });
}

// The first position at or after s whose byte is in `first` and whose next
// byte is in `second`, or the terminator.  The next block is read only when
// this one holds no terminator, so the scan stays in the string's pages.
TOVAN_BLOCK_READS inline const char *scan_pairs(const char *s, const Members &first,
                                                const Members &second) {
    const __m128i zero = _mm_setzero_si128();
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(s - off);
    unsigned counted = ~0u << off;  // lanes before s are not the string's
    for (__m128i v = _mm_load_si128(p);; ++p, counted = ~0u) {
        const unsigned nul = zero_lanes(v) & counted;
        const __m128i next = nul ? zero : _mm_load_si128(p + 1);
        const __m128i after = _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(next, 15));
        const unsigned hits = (zero_lanes(_mm_or_si128(first.in(v), second.in(after))) & counted) | nul;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits);
        v = next;
    }
}

#endif  // TOVAN_SSE2

// True when the whitespace bytes are exactly the C locale's, 9 to 13 and the
// space, as in every locale glibc ships: cheaper to confirm than to derive,
// and the one test of it, so that scan_c_space() is taken wherever it fits.
inline bool c_whitespace(const SpaceTable &space) {
#if TOVAN_SSE2 && defined(__GLIBC__)
    const __m128i bit = _mm_set1_epi16(static_cast<short>(_ISspace));
    const __m128i *t = reinterpret_cast<const __m128i *>(space.raw());
    // Entries 8..15 hold 9..13, entries 32..39 the space.
    const __m128i controls = _mm_setr_epi16(0, 1, 1, 1, 1, 1, 0, 0);
    const __m128i blank = _mm_setr_epi16(1, 0, 0, 0, 0, 0, 0, 0);
    __m128i others = _mm_setzero_si128();
    for (int i = 0; i < 32; ++i)
        if (i != 1 && i != 4)
            others = _mm_or_si128(others, _mm_loadu_si128(t + i));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i got1 = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(t + 1), bit), bit), one);
    const __m128i got4 = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(t + 4), bit), bit), one);
    const __m128i wrong = _mm_or_si128(_mm_or_si128(_mm_xor_si128(got1, controls), _mm_xor_si128(got4, blank)),
                                       _mm_and_si128(others, bit));
    return zero_lanes(wrong) == 0xFFFF;
#else
    (void)space;
    return false;  // nothing would use the answer
#endif
}

}  // namespace tovan

#endif
