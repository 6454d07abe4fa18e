// Byte classification, case mapping and fast scanning for every function of
// the library.
//
// A byte is always looked up as unsigned char: plain char is signed here, and
// handing a negative value other than EOF to the <ctype.h> functions is
// undefined (0xFF would even read as EOF and lose its case in Latin-9).
//
// On glibc the current locale's tables are fetched once per call and indexed
// directly; the C++ <cctype> functions are out-of-line calls, far slower in a
// loop.  The tables are the ones isspace(), toupper() and tolower() read, so
// the answers are the same, and they are per thread (uselocale()).  Each
// fetch is a call of its own, so a function takes only the tables it uses.
// Nothing is cached across calls: what a call derives from the tables (the
// bytes that share a capital, the whitespace bytes) lives on its stack.
#ifndef TOVAN_SRC_SCAN_HPP
#define TOVAN_SRC_SCAN_HPP

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <optional>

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

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }

#if defined(__GLIBC__)
class SpaceTable {
public:
    SpaceTable() : t_(*__ctype_b_loc()) {}
    bool operator()(char c) const { return (t_[byte(c)] & _ISspace) != 0; }
    const unsigned short *raw() const { return t_; }

private:
    const unsigned short *t_;
};

class CaseTable {
public:
    static CaseTable upper() { return CaseTable(*__ctype_toupper_loc()); }
    static CaseTable lower() { return CaseTable(*__ctype_tolower_loc()); }
    int operator()(char c) const { return t_[byte(c)]; }
    const int32_t *raw() const { return t_; }

private:
    explicit CaseTable(const int32_t *t) : t_(t) {}
    const int32_t *t_;
};
#else
class SpaceTable {
public:
    bool operator()(char c) const { return isspace(byte(c)) != 0; }
};

class CaseTable {
public:
    static CaseTable upper() { return CaseTable(toupper); }
    static CaseTable lower() { return CaseTable(tolower); }
    int operator()(char c) const { return map_(byte(c)); }

private:
    explicit CaseTable(int (*map)(int)) : map_(map) {}
    int (*map_)(int);
};
#endif

// The lower-case table, fetched at its first use: a search that meets no
// candidate never compares.
class LazyLower {
public:
    const CaseTable &get() {
        if (!table_)
            table_ = CaseTable::lower();
        return *table_;
    }

private:
    std::optional<CaseTable> table_;
};

// strncasecmp(a, b, n) == 0: the bytes agree by tolower() up to n bytes or up
// to a terminator they share.  Done here with the table at hand; a
// sanitizer's own strncasecmp knows only ASCII case.
inline bool same_prefix(const CaseTable &lower, const char *a, const char *b, size_t n) {
    for (; n; --n, ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
        if (!*a)
            return true;
    }
    return true;
}

// A set of byte values, 1 to 255, as a bitmap.
class ByteMap {
public:
    void add(unsigned b) { w_[b >> 6] |= uint64_t{1} << (b & 63); }
    void remove(unsigned b) { w_[b >> 6] &= ~(uint64_t{1} << (b & 63)); }
    // Bytes first..first+15 (first a multiple of 16), one bit each.
    void add16(unsigned first, unsigned bits) {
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

// The bytes (1..255) that a case table maps to `want`, and the whitespace
// bytes: 256 table entries each, compared sixteen at a time where vectors
// are at hand.
inline ByteMap same_mapping(const CaseTable &upper, int want) {
    ByteMap set;
#if defined(TOVAN_SSE2) && defined(__GLIBC__)
    const __m128i w = _mm_set1_epi32(want);
    const __m128i *t = reinterpret_cast<const __m128i *>(upper.raw());
    for (unsigned b = 0; b < 256; b += 16, t += 4) {
        const __m128i lo = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(t), w),
                                           _mm_cmpeq_epi32(_mm_loadu_si128(t + 1), w));
        const __m128i hi = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(t + 2), w),
                                           _mm_cmpeq_epi32(_mm_loadu_si128(t + 3), w));
        set.add16(b, static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))));
    }
#else
    for (unsigned b = 1; b < 256; ++b)
        if (upper(static_cast<char>(b)) == want)
            set.add(b);
#endif
    set.remove(0);
    return set;
}

inline ByteMap whitespace(const SpaceTable &space) {
    ByteMap set;
#if defined(TOVAN_SSE2) && defined(__GLIBC__)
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

// Finds, one after another, the bytes whose capital is that of a given byte,
// in a string known to be long: the set of bytes with that capital is
// derived once, at the first search, and searched for with vectors.
class CapitalFinder {
public:
    CapitalFinder(const CaseTable &upper, char c) : upper_(upper), want_(upper(c)) {}

    // The first such byte at or after s, or nullptr at the terminator.
    const char *next(const char *s) {
#if defined(TOVAN_SSE2)
        if (members_ == unknown)
            members_ = TOVAN_UNDER_VALGRIND() ? too_many : same_mapping(upper_, want_).list(set_, 8);
        if (members_ == 0)
            return nullptr;  // no byte has that capital
        if (members_ == 1)
            return strchr(s, set_[0]);
        if (members_ != too_many) {
            const char *at = scan_set<false>(s, set_, members_);
            return *at ? at : nullptr;
        }
#endif
        for (; *s; ++s)
            if (upper_(*s) == want_)
                return s;
        return nullptr;
    }

private:
    static constexpr int unknown = -2, too_many = -1;
    CaseTable upper_;
    int want_;
    int members_ = unknown;
    unsigned char set_[8];
};

// The rest of a long haystack: candidates are filtered on the needle's
// second byte as well (a candidate that fails there fails the comparison),
// which in text skips most of them.
__attribute__((noinline)) inline const char *find_pairs(const CaseTable &upper, const CaseTable &lower,
                                                        const char *s, const char *needle, size_t n) {
#if defined(TOVAN_SSE2)
    if (!TOVAN_UNDER_VALGRIND()) {
        unsigned char firsts[8], seconds[8];
        const int n0 = same_mapping(upper, upper(needle[0])).list(firsts, 8);
        const int n1 = same_mapping(lower, lower(needle[1])).list(seconds, 8);
        if (n0 > 0 && n1 > 0) {
            const Members first(firsts, n0), second(seconds, n1);
            for (;; ++s) {
                s = scan_pairs(s, first, second);
                if (!*s)
                    return nullptr;
                if (same_prefix(lower, s, needle, n))
                    return s;
            }
        }
    }
#endif
    const int want = upper(needle[0]);
    for (; *s; ++s)
        if (upper(*s) == want && same_prefix(lower, s, needle, n))
            return s;
    return nullptr;
}

// The part of stristrn() past its first plain_scan_bytes.
__attribute__((noinline)) inline const char *find_needle_long(const CaseTable &upper, LazyLower &lazy,
                                                              const char *s, const char *needle, size_t n) {
    if (!*s)
        return nullptr;
    const CaseTable &lower = lazy.get();
    if (n >= 2 && needle[1])
        return find_pairs(upper, lower, s, needle, n);
    CapitalFinder candidates(upper, *needle);
    for (const char *at = candidates.next(s); at; at = candidates.next(at + 1))
        if (same_prefix(lower, at, needle, n))
            return at;
    return nullptr;
}

// stristrn(): candidates are the bytes with the needle's first capital, each
// search resuming one byte after the last (occurrences may overlap); the
// first whose n bytes agree with the needle as strncasecmp() sees it wins.
// A short haystack takes the plain loop alone.
inline const char *find_needle(const CaseTable &upper, LazyLower &lower, const char *haystack,
                               const char *needle, size_t n) {
    const int want = upper(*needle);
    const char *s = haystack;
    for (size_t i = 0; i < plain_scan_bytes; ++i, ++s) {
        if (!*s)
            return nullptr;
        if (upper(*s) == want && same_prefix(lower.get(), s, needle, n))
            return s;
    }
    return find_needle_long(upper, lower, s, needle, n);
}

}  // namespace tovan

#endif
