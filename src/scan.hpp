// SPDX-License-Identifier: MIT
// Vector scans of NUL-terminated strings: sixteen bytes at a time near the
// start, groups of four blocks further on, 32-byte blocks where the machine
// has AVX2 once a string has proved long.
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

#include "vector_paths.hpp"

namespace tovan {

// Short strings are scanned byte by byte: deriving a byte set from the
// locale's tables costs more than the vector scan saves below this length.
constexpr size_t plain_scan_bytes = 64;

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

// True for a power of two: a plain bit test, where __builtin_popcount would
// be a libgcc call without -mpopcnt.
inline bool one_bit(unsigned x) { return x && !(x & (x - 1)); }

inline unsigned zero_lanes(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

// The first marked byte in the group of four aligned blocks at p, or
// nullptr.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_group(const __m128i *p, const Test &test) {
    assert((reinterpret_cast<uintptr_t>(p) & 63) == 0);
    const __m128i a = test(_mm_load_si128(p)), b = test(_mm_load_si128(p + 1)),
                  c = test(_mm_load_si128(p + 2)), d = test(_mm_load_si128(p + 3));
    if (!zero_lanes(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d))))
        return nullptr;
    const uint64_t all = static_cast<uint64_t>(zero_lanes(a)) | static_cast<uint64_t>(zero_lanes(b)) << 16 |
                         static_cast<uint64_t>(zero_lanes(c)) << 32 | static_cast<uint64_t>(zero_lanes(d)) << 48;
    return reinterpret_cast<const char *>(p) + __builtin_ctzll(all);
}

// Groups of four blocks from the 64-byte boundary s on, up to a marked byte
// (test() marks the terminator).
template <class Test>
TOVAN_BLOCK_READS inline const char *scan_groups(const char *s, Test test) {
    for (const __m128i *p = reinterpret_cast<const __m128i *>(s);; p += 4)
        if (const char *at = scan_group(p, test))
            return at;
}

// The terminator, if it lies in the aligned block that holds s or in the
// next one; nullptr if the string goes on past them.
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *end_nearby(const char *s) {
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(s - off);
    const unsigned m = zero_lanes(_mm_load_si128(p)) >> off;
    if (m)
        return s + __builtin_ctz(m);
    const unsigned next = zero_lanes(_mm_load_si128(p + 1));
    return next ? reinterpret_cast<const char *>(p + 1) + __builtin_ctz(next) : nullptr;
}

// Past this many groups after the first 64-byte boundary a string counts as
// long: worth asking whether the machine has AVX2, or deriving a set.
constexpr int near_groups = 4;

// The first byte at or after s that test() marks, within the blocks up to
// near_groups groups past the first 64-byte boundary; nullptr past them,
// with `far` set to the boundary to go on from.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_near(const char *s, Test test,
                                                                              const char *&far) {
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
    for (int g = 0; g < near_groups; ++g, p += 4)
        if (const char *at = scan_group(p, test))
            return at;
    far = reinterpret_cast<const char *>(p);
    return nullptr;
}

// The first byte at or after s that test() marks; test() must mark the
// terminator.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_blocks(const char *s, Test test) {
    const char *far = nullptr;
    const char *at = scan_near(s, test, far);
    return at ? at : scan_groups(far, test);
}

#if TOVAN_AVX2
#define TOVAN_TARGET_AVX2 __attribute__((target("avx2")))

// scan_groups() with 32-byte blocks, four at a time from a 128-byte
// boundary (such a group never crosses a page either).  Test has an
// operator() for 32-byte vectors, built for AVX2 too.
template <class Test>
TOVAN_TARGET_AVX2 TOVAN_BLOCK_READS const char *scan_groups_avx2(const char *s, Test test) {
    assert((reinterpret_cast<uintptr_t>(s) & 63) == 0);
    const __m256i zero = _mm256_setzero_si256();
    auto marks = [zero](__m256i t) TOVAN_TARGET_AVX2 {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(t, zero)));
    };
    const __m256i *p = reinterpret_cast<const __m256i *>(s);
    if (reinterpret_cast<uintptr_t>(p) & 127) {
        const uint64_t ab = marks(test(_mm256_load_si256(p))) | uint64_t{marks(test(_mm256_load_si256(p + 1)))} << 32;
        if (ab)
            return reinterpret_cast<const char *>(p) + __builtin_ctzll(ab);
        p += 2;
    }
    for (;; p += 4) {
        const __m256i a = test(_mm256_load_si256(p)), b = test(_mm256_load_si256(p + 1)),
                      c = test(_mm256_load_si256(p + 2)), d = test(_mm256_load_si256(p + 3));
        if (marks(_mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d)))) {
            const uint64_t ab = marks(a) | uint64_t{marks(b)} << 32;
            if (ab)
                return reinterpret_cast<const char *>(p) + __builtin_ctzll(ab);
            return reinterpret_cast<const char *>(p + 2) + __builtin_ctzll(marks(c) | uint64_t{marks(d)} << 32);
        }
    }
}
#endif

// The rest of a string that has proved long, from the 64-byte boundary s:
// with AVX2 where this machine has it.  Only here is the machine asked
// (about 3 ns, a whole short scan), and nothing keeps the answer.
template <class Test>
__attribute__((noinline)) const char *scan_far(const char *s, Test test) {
#if TOVAN_AVX2 && !TOVAN_FORCE_SSE2
    if (CPU_FEATURE_ACTIVE(AVX2))
        return scan_groups_avx2(s, test);
#endif
    return scan_groups(s, test);
}

// The first marked byte from s on, for a scan that scan_near() has begun:
// from s itself, or with `far` from the boundary where it left off.
template <class Test>
inline const char *scan_rest(const char *s, const Test &test, bool far) {
    const char *rest = s;
    const char *at = far ? nullptr : scan_near(s, test, rest);
    return at ? at : scan_far(rest, test);
}

// The first position at or after s whose byte first() marks and whose byte
// `ahead` (0 to 16) bytes on second() marks, or the terminator; the tests
// need not mark the terminator.  The bytes ahead are read unaligned, from
// this block and the next, and only when this block holds no terminator, so
// the next one is the string's too.  In the block with the terminator,
// first() alone decides: a position whose byte ahead lies past the
// terminator cannot be what the caller looks for, and the caller checks
// every position it is given.  After `blocks` blocks without either, the
// scan stops with nullptr and *rest at the next block.
template <class First, class Second>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_ahead(const char *s, const First &first, const Second &second,
                                                size_t ahead, size_t blocks = SIZE_MAX,
                                                const char **rest = nullptr) {
    assert(ahead <= 16);
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(s - off);
    unsigned counted = ~0u << off;  // lanes before s are not the string's
    for (;; ++p, counted = ~0u) {
        const __m128i v = _mm_load_si128(p);
        const unsigned nul = zero_lanes(v) & counted;
        if (nul) {
            const unsigned end = nul & (0u - nul);
            const unsigned hits = zero_lanes(first(v)) & counted & (end - 1);
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits ? hits : end);
        }
        const __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i *>(reinterpret_cast<const char *>(p) + ahead));
        const unsigned hits = zero_lanes(_mm_or_si128(first(v), second(later))) & counted;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits);
        if (--blocks == 0) {
            *rest = reinterpret_cast<const char *>(p + 1);
            return nullptr;
        }
    }
}

#if TOVAN_AVX2
// The 32 bytes `ahead` bytes after p.
TOVAN_TARGET_AVX2 TOVAN_BLOCK_READS TOVAN_SCAN_INLINE __m256i load_ahead_avx2(const __m256i *p, size_t ahead) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(reinterpret_cast<const char *>(p) + ahead));
}

// scan_ahead() in 32-byte blocks, for a string that has proved long.  The
// bytes ahead reach at most 16 bytes into the next block, read only when
// this one holds no terminator: that block is the string's, and no aligned
// 32-byte block crosses a page.
template <class First, class Second>
TOVAN_TARGET_AVX2 TOVAN_BLOCK_READS const char *scan_ahead_avx2(const char *s, const First &first,
                                                                const Second &second, size_t ahead) {
    assert(ahead <= 16);
    const __m256i zero = _mm256_setzero_si256();
    auto marks = [zero](__m256i t) TOVAN_TARGET_AVX2 {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(t, zero)));
    };
    // A function of its own rather than a lambda, which would not take the
    // exemption from the sanitizers' instrumentation.
    auto later = [ahead](const __m256i *p) TOVAN_TARGET_AVX2 { return load_ahead_avx2(p, ahead); };
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 31;
    const __m256i *p = reinterpret_cast<const __m256i *>(s - off);
    uint32_t counted = ~uint32_t{0} << off;
    for (;; ++p, counted = ~uint32_t{0}) {
        // Four blocks a step from a 128-byte boundary on (they share a
        // page), when none holds the terminator: one test for the group.
        if (!(reinterpret_cast<uintptr_t>(p) & 127) && counted == ~uint32_t{0}) {
            const __m256i a = _mm256_load_si256(p), b = _mm256_load_si256(p + 1), c = _mm256_load_si256(p + 2),
                          d = _mm256_load_si256(p + 3);
            if (!marks(_mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d)))) {
                const __m256i ta = _mm256_or_si256(first(a), second(later(p)));
                const __m256i tb = _mm256_or_si256(first(b), second(later(p + 1)));
                const __m256i tc = _mm256_or_si256(first(c), second(later(p + 2)));
                const __m256i td = _mm256_or_si256(first(d), second(later(p + 3)));
                if (!marks(_mm256_min_epu8(_mm256_min_epu8(ta, tb), _mm256_min_epu8(tc, td)))) {
                    p += 3;
                    continue;
                }
            }
        }
        const __m256i v = _mm256_load_si256(p);
        const uint32_t nul = marks(v) & counted;
        if (nul) {
            const uint32_t end = nul & (0u - nul);
            const uint32_t hits = marks(first(v)) & counted & (end - 1);
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits ? hits : end);
        }
        const uint32_t hits = marks(_mm256_or_si256(first(v), second(later(p)))) & counted;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits);
    }
}
#endif

// True when this machine has AVX2 and the build may take it: asked once a
// scan has proved long (about 3 ns), never kept.
inline bool wide_scans() {
#if TOVAN_AVX2 && !TOVAN_FORCE_SSE2
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}

#endif  // TOVAN_SSE2

}  // namespace tovan

#endif
