// Vector scans of NUL-terminated strings, sixteen bytes at a time.
#ifndef TOVAN_SRC_SCAN_HPP
#define TOVAN_SRC_SCAN_HPP

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "locale_tables.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TOVAN_SSE2 1
#endif

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define TOVAN_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#endif
#endif
#ifndef TOVAN_UNDER_VALGRIND
#define TOVAN_UNDER_VALGRIND() false
#endif

namespace tovan {

// Short strings are scanned byte by byte: deriving a byte set from the
// locale's tables costs more than the vector scan saves below this length.
constexpr size_t plain_scan_bytes = 64;

#if defined(TOVAN_SSE2)

// Vector scans read whole aligned 16-byte blocks.  A block that holds a
// string's terminator may hold bytes after it, but never lies in another
// page, so nothing unmapped is touched (the C library's own string functions
// read the same way).  The memory checkers cannot tell that from a real
// overread: these functions are exempt from ASan's and TSan's
// instrumentation, and under valgrind callers take the plain loops instead.
#define TOVAN_BLOCK_READS __attribute__((no_sanitize_address, no_sanitize_thread))

// The first byte at or after s that test() marks by turning it to zero in the
// vector it returns; test() must mark the terminator.  Zeros combine with an
// unsigned minimum, which keeps the loop over 64 bytes short.
template <class Test>
TOVAN_BLOCK_READS inline const char *scan_blocks(const char *s, Test test) {
    const __m128i zero = _mm_setzero_si128();
    auto marks = [zero](__m128i t) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(t, zero)));
    };
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & 15;
    const __m128i *p = reinterpret_cast<const __m128i *>(s - off);
    unsigned m = marks(test(_mm_load_si128(p))) >> off;
    if (m)
        return s + __builtin_ctz(m);
    // Single blocks up to a 64-byte boundary, then four at a time: a group
    // of four aligned blocks never crosses a page either.
    for (++p; reinterpret_cast<uintptr_t>(p) & 63; ++p) {
        m = marks(test(_mm_load_si128(p)));
        if (m)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(m);
    }
    for (;; p += 4) {
        const __m128i a = test(_mm_load_si128(p)), b = test(_mm_load_si128(p + 1)),
                      c = test(_mm_load_si128(p + 2)), d = test(_mm_load_si128(p + 3));
        if (marks(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)))) {
            const uint64_t all = static_cast<uint64_t>(marks(a)) | static_cast<uint64_t>(marks(b)) << 16 |
                                 static_cast<uint64_t>(marks(c)) << 32 |
                                 static_cast<uint64_t>(marks(d)) << 48;
            return reinterpret_cast<const char *>(p) + __builtin_ctzll(all);
        }
    }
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

// True when the whitespace bytes are exactly the C locale's, as in every
// locale glibc ships: cheaper to confirm than to derive.
inline bool c_whitespace(const unsigned short *table) {
    const __m128i bit = _mm_set1_epi16(static_cast<short>(_ISspace));
    const __m128i *t = reinterpret_cast<const __m128i *>(table);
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
    return _mm_movemask_epi8(_mm_cmpeq_epi8(wrong, _mm_setzero_si128())) == 0xFFFF;
}

// Membership in a set of 1 to 8 bytes, as 0xFF lanes.
class Members {
public:
    Members(const unsigned char *set, int n) : n_(n), pair_(n == 2 && __builtin_popcount(set[0] ^ set[1]) == 1) {
        bit_ = _mm_set1_epi8(static_cast<char>(set[0] ^ (n > 1 ? set[1] : set[0])));
        both_ = _mm_set1_epi8(static_cast<char>(set[0] | (n > 1 ? set[1] : set[0])));
        for (int i = 0; i < n; ++i)
            m_[i] = _mm_set1_epi8(static_cast<char>(set[i]));
    }
    __m128i operator()(__m128i v) const {
        if (pair_)
            return _mm_cmpeq_epi8(_mm_or_si128(v, bit_), both_);
        __m128i in = _mm_cmpeq_epi8(v, m_[0]);
        for (int i = 1; i < n_; ++i)
            in = _mm_or_si128(in, _mm_cmpeq_epi8(v, m_[i]));
        return in;
    }

private:
    int n_;
    bool pair_;
    __m128i bit_, both_, m_[8] = {};
};

// The first byte that is in the set (of 1 to 8 members) or is the
// terminator; with Outside, the first that is not in it (the terminator is
// never in it).  Sets whose two members differ in one bit, as case pairs do,
// and the C locale's whitespace take shortcuts.
template <bool Outside>
inline const char *scan_set(const char *s, const unsigned char *set, int n) {
    if (!Outside && n == 2 && __builtin_popcount(set[0] ^ set[1]) == 1) {
        const __m128i bit = _mm_set1_epi8(static_cast<char>(set[0] ^ set[1]));
        const __m128i both = _mm_set1_epi8(static_cast<char>(set[0] | set[1]));
        return scan_blocks(s, [bit, both](__m128i v) {
            return _mm_min_epu8(_mm_xor_si128(_mm_or_si128(v, bit), both), v);
        });
    }
    static constexpr unsigned char c_space[] = {9, 10, 11, 12, 13, 32};
    if (n == 6 && memcmp(set, c_space, 6) == 0)
        return scan_c_space<Outside>(s);
    // in(v) has 0xFF in the lanes of members: v & ~in is zero at members
    // and at the terminator, in(v) itself zero at non-members.
    const Members in(set, n);
    return scan_blocks(s, [&in](__m128i v) { return Outside ? in(v) : _mm_andnot_si128(in(v), v); });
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
        const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & counted;
        const __m128i next = nul ? zero : _mm_load_si128(p + 1);
        const __m128i after = _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(next, 15));
        const unsigned hits =
            (static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first(v), second(after)))) & counted) | nul;
        if (hits)
            return reinterpret_cast<const char *>(p) + __builtin_ctz(hits);
        v = next;
    }
}

#endif  // TOVAN_SSE2

}  // namespace tovan

#endif
