// SPDX-License-Identifier: MIT
#include <string.h>
#include <strings.h>

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/library.hpp"
#include "support/locales.hpp"
#include "support/offset.hpp"
#include "support/reference.hpp"

namespace {

using support::offset;

struct CharCase {
    const char *locale;
    const char *s;
    int c;
    long want;
};

TEST(Strichr, FindsTheFirstByteOfTheSameCapital) {
    const CharCase cases[] = {
        {"C", "Hello", 'l', 2},
        {"C", "Hello", 'L', 2},
        {"C", "Hello", 'h', 0},
        {"C", "Hello", 'z', -1},
        {"C", "Hello", 0, -1},  // the terminator is never a match
        {"C", "", 'a', -1},
        {"C", "abc", 0x162, 1},  // only the low byte counts: 0x62 is 'b'...
        {"C", "aBc", 0x162, 1},  // ...and it is found in any case
        {"C", "Hello", 0x100, -1},  // low byte 0
        // High bytes: found as the unsigned or the negative char value, and
        // in the C locale they match only themselves.
        {"C", "a\xE9", 0xE9, 1},
        {"C", "a\xE9", static_cast<char>(0xE9), 1},
        {"C", "a\xC9", 0xE9, -1},
        {"C", "a\xFF", 0xFF, 1},
        {"C", "a\xFF", -1, 1},
        {"C.UTF-8", "a\xC3\xA9", 0xA9, 2},
        {"C.UTF-8", "a\xC3\x89", 0xA9, -1},
        // Latin-9: 0xE9/0xC9 and 0xFF/0xBE are case pairs.  0xFF at its
        // negative value would be EOF and lose its case.
        {support::latin9, "a\xC9", 0xE9, 1},
        {support::latin9, "a\xBE", 0xFF, 1},
        {support::latin9, "a\xBE", -1, 1},
        {support::latin9, "a\xFF", 0xBE, 1},
        // Turkish: 'i' and 'I' are not each other's case.
        {support::turkish, "I", 'i', -1},
        {support::turkish, "\xDD", 'i', 0},
        {support::turkish, "i\xFD", 'I', 1},
    };
    for (const CharCase &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok());
        EXPECT_EQ(offset(t.s, strichr(t.s, t.c)), t.want)
            << t.locale << " '" << t.s << "' c=" << t.c;
    }
    EXPECT_EQ(strichr(nullptr, 'a'), nullptr);
}

struct NeedleCase {
    const char *haystack;
    const char *needle;
    size_t n;
    long want;
};

TEST(Stristrn, FindsWhereTheNeedleBeginsComparingNBytes) {
    const NeedleCase cases[] = {
        {"Hello World", "WORLD", 5, 6},
        {"Hello World", "WORLD", 3, 6},
        {"Hello World", "wox", 2, 6},
        {"Hello World", "wox", 3, -1},
        {"aab", "ab", 2, 1},  // overlapping candidates
        {"xaxb", "ab", 0, 1},  // n 0: the first byte decides
        {"abcab", "ab", 5, 3},  // n past the needle: it must end the haystack
        {"abcab", "ab", 3, 3},
        {"abcabx", "ab", 3, -1},
        {"ab", "abc", 3, -1},
        // Empty strings give null whatever n is.
        {"", "a", 1, -1},
        {"abc", "", 0, -1},
        {"abc", "", 5, -1},
        {"", "", 0, -1},
    };
    for (const NeedleCase &t : cases)
        EXPECT_EQ(offset(t.haystack, stristrn(t.haystack, t.needle, t.n)), t.want)
            << "'" << t.haystack << "' '" << t.needle << "' n=" << t.n;
    EXPECT_EQ(stristrn(nullptr, "a", 1), nullptr);
    EXPECT_EQ(stristrn("a", nullptr, 1), nullptr);
    EXPECT_EQ(stristrn(nullptr, nullptr, 0), nullptr);
}

// Every pair of bytes in every locale: strichr matches where toupper()
// agrees; a one-byte needle is found where the capitals agree (the candidate
// search) and the C library's strncasecmp() agrees (the comparison).
TEST(Search, AgreesWithTheCLibraryOnEveryBytePairInEveryLocale) {
    for (const char *name : {"C", "C.UTF-8", support::latin9, support::turkish}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok());
        for (int c = 1; c < 256; ++c) {
            for (int d = 1; d < 256; ++d) {
                const char h[2] = {static_cast<char>(c), '\0'}, n[2] = {static_cast<char>(d), '\0'};
                const bool same_capital = toupper(c) == toupper(d);
                ASSERT_EQ(strichr(h, d) != nullptr, same_capital) << name << " " << c << " " << d;
                bool found = same_capital && tolower(c) == tolower(d);
                if (!support::sanitized)  // a sanitizer's strncasecmp knows only ASCII
                    found = same_capital && strncasecmp(h, n, 1) == 0;
                ASSERT_EQ(stristrn(h, n, 1) != nullptr, found) << name << " " << c << " " << d;
            }
        }
    }
}

TEST(Stristrn, FollowsTheLocale) {
    {
        support::LocaleScope scope(support::latin9);
        ASSERT_TRUE(scope.ok());
        const char *h = "x\xBEZ\xC9t\xE9";
        EXPECT_EQ(offset(h, stristrn(h, "\xFFz", 2)), 1);
        EXPECT_EQ(offset(h, stristrn(h, "\xC9T\xC9", 3)), 3);
    }
    support::LocaleScope scope("C");
    const char *h = "x\xBEZ";
    EXPECT_EQ(stristrn(h, "\xFFz", 2), nullptr);
}

// Random strings of up to a few KiB over case pairs, high bytes (some of
// them case pairs in Latin-9) and Turkish i's, in every locale.
TEST(Search, LongStringsAgreeWithThePlainLoopsInEveryLocale) {
    static const char alphabet[] = "aAbBiIzZ \xE9\xC9\xFF\xBE\xDD\xFD\x80.";
    std::mt19937 rng(1);
    for (const char *name : {"C", "C.UTF-8", support::latin9, support::turkish}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok());
        for (int trial = 0; trial < 3000; ++trial) {
            const size_t len = trial % 50 == 0 ? rng() % 5000 : rng() % 300;
            // Mostly one repeated byte, so that hits are rare and far.
            std::string s(len, alphabet[rng() % 4]);
            for (size_t k = rng() % 4; k; --k)
                if (len)
                    s[rng() % len] = alphabet[rng() % (sizeof alphabet - 1)];
            const size_t start = len ? rng() % (len + 1) : 0;  // every alignment
            const char *h = s.c_str() + start;
            const int c = static_cast<unsigned char>(alphabet[rng() % (sizeof alphabet - 1)]);
            ASSERT_EQ(strichr(h, c), reference::strichr(h, c)) << name << " len " << len << " c " << c;
            const std::string needle = std::string(1, static_cast<char>(c)) + s.substr(rng() % (len + 1), rng() % 4);
            const size_t n = rng() % (needle.size() + 2);
            ASSERT_EQ(stristrn(h, needle.c_str(), n), reference::stristrn(h, needle.c_str(), n))
                << name << " len " << len << " needle '" << needle << "' n " << n;
        }
    }
}

// Past the plain loop, candidates are filtered on two bytes at once: an
// occurrence at every offset, across every block boundary, is still found,
// and a first byte alone is not taken for one.
TEST(Stristrn, FindsOccurrencesAtEveryOffsetOfALongHaystack) {
    for (size_t start = 0; start < 16; ++start)
        for (size_t at = 64; at < 200; ++at) {
            std::string s(start + 240, 'x');
            s[start + at - 7] = 'A';  // a lone first byte before it
            s[start + at] = 'A';
            s[start + at + 1] = 'B';
            const char *h = s.c_str() + start;
            ASSERT_EQ(stristrn(h, "ab", 2), h + at) << start << " " << at;
            ASSERT_EQ(stristrn(h, "aBx", 3), h + at) << start << " " << at;
            ASSERT_EQ(stristrn(h, "abz", 3), nullptr) << start << " " << at;
        }
}

TEST(Search, ReadsNothingPastTheTerminator) {
    support::GuardedPage page;
    for (const char *s : {"", "a", "Hello", "abcabcabcabcabcabcabcabcabcabcabcabcabcabcabc"}) {
        const char *at = page.place(s);
        EXPECT_EQ(strichr(at, 'z'), nullptr);
        EXPECT_EQ(strichr(at, 0), nullptr);
        EXPECT_EQ(stristrn(at, "cz", 2), nullptr);
        EXPECT_EQ(stristrn(at, "cab", 100), nullptr);
    }
    // Long enough for the vector paths, the terminator at every offset of
    // its block: nothing past it may be touched.
    for (size_t len = 0; len <= 300; ++len) {
        const std::string s(len, 'a');
        const char *at = page.place(s.c_str());
        ASSERT_EQ(strichr(at, 'z'), nullptr) << len;
        ASSERT_EQ(stristrn(at, "az", 2), nullptr) << len;
    }
}

}  // namespace
