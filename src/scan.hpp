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

// AVX2 is asked of glibc per call (<sys/platform/x86.h>), never assumed:
// functions built for it live beside their SSE2 versions and are taken only
// where the machine has it.  TOVAN_FORCE_SSE2 (test builds) never takes them,
// so that an AVX2 machine tests the SSE2 paths too.
#ifndef TOVAN_FORCE_SSE2
#define TOVAN_FORCE_SSE2 0
#endif
#if TOVAN_SSE2 && defined(__GLIBC__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
// The header is C: its inline functions return _Bool, which clang does not
// take in C++ (gcc does).
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define TOVAN_AVX2 1
#endif
#endif
#ifndef TOVAN_AVX2
#define TOVAN_AVX2 0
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

#if !TOVAN_FORCE_PLAIN && TOVAN_HAVE_VALGRIND_H
// RUNNING_ON_VALGRIND, without its cost on a short string: some 2 ns, a
// sixth of a 16-byte strichr().  The macro's marker rotates %rdi four times,
// where the compiler keeps the first argument, the string, which every
// later step then waits for; and it builds its six request words on the
// stack, behind a clobber of all memory.  The request here is the same, its
// words constant, and %rdi is given up to the marker.  Outside valgrind the
// sequence does nothing and leaves 0 in the result.
inline bool under_valgrind() {
#if defined(__x86_64__) && defined(__linux__) && defined(__SPECIAL_INSTRUCTION_PREAMBLE)
    static const unsigned long request[6] = {VG_USERREQ__RUNNING_ON_VALGRIND, 0, 0, 0, 0, 0};
    unsigned long running = 0, marker;
    __asm__ volatile(__SPECIAL_INSTRUCTION_PREAMBLE "xchgq %%rbx,%%rbx"
                     : "+d"(running), "=D"(marker)
                     : "a"(request), "m"(request)
                     : "cc");
    return running != 0;
#else
    return RUNNING_ON_VALGRIND != 0;
#endif
}
#endif

// True when the vector paths must give way to the plain loops: under
// valgrind, which cannot tell the block reads below from overreads, and in
// the test build that proves the plain loops alone (TOVAN_FORCE_PLAIN).
inline bool plain_loops_only() {
#if TOVAN_FORCE_PLAIN
    return true;
#elif TOVAN_HAVE_VALGRIND_H
    return under_valgrind();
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

// The first position at or after s whose byte first() marks and whose byte
// `ahead` (0 to 16) bytes on second() marks, or the terminator; the tests
// need not mark the terminator.  The bytes ahead are read unaligned, from
// this block and the next, and only when this block holds no terminator, so
// the next one is the string's too.  In the block with the terminator,
// first() alone decides: a position whose byte ahead lies past the
// terminator cannot be what the caller looks for, and the caller checks
// every position it is given.
template <class First, class Second>
TOVAN_BLOCK_READS inline const char *scan_ahead(const char *s, const First &first, const Second &second,
                                                size_t ahead) {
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
    }
}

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
};

// 0xFF at the C locale's whitespace (9 to 13 and the space), zero elsewhere:
// 9..13 move to -128..-124, below -123 as signed bytes.
inline __m128i c_space_lanes(__m128i v) {
    const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), _mm_add_epi8(v, _mm_set1_epi8(128 - 9)));
    return _mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

// strspace(): C whitespace, the terminator, and with High every byte from
// 0x80 up.
template <bool High>
struct SpaceTest {
    __m128i operator()(__m128i v) const {
        const __m128i t = _mm_andnot_si128(c_space_lanes(v), v);
        return High ? _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), t) : t;
    }
};

// _skipspace(): every byte but the C whitespace, and the Slots stops among
// it (unused slots hold 0, a byte marked already).
template <int Slots>
struct SkipTest {
    explicit SkipTest(const char *slots) {
        for (int i = 0; i < Slots; ++i)
            stop[i] = _mm_set1_epi8(slots[i]);
    }
    __m128i operator()(__m128i v) const {
        __m128i in = c_space_lanes(v);
        for (int i = 0; i < Slots; ++i)
            in = _mm_andnot_si128(_mm_cmpeq_epi8(v, stop[i]), in);
        return in;
    }
    __m128i stop[Slots > 0 ? Slots : 1];
};

// Every byte but the up to three members of a set (unused slots repeat one).
struct OutsideTest {
    __m128i m0, m1, m2;
    __m128i operator()(__m128i v) const {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, m0), _mm_cmpeq_epi8(v, m1)), _mm_cmpeq_epi8(v, m2));
    }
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

// True when the whitespace bytes are exactly the C locale's, 9 to 13 and the
// space, as in every locale glibc ships: cheaper to confirm than to derive,
// and the one test of it, so that scan_c_space() is taken wherever it fits.
inline bool c_whitespace(const SpaceTable &space) { return c_space_ascii(space) && no_high_space(space); }

}  // namespace tovan

#endif
