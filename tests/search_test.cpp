// SPDX-License-Identifier: MIT
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/decoys.hpp"
#include "support/every_locale.hpp"
#include "support/locales.hpp"
#include "support/offset.hpp"
#include "support/reference.hpp"
#include "support/text.hpp"
// The linear scan on its own, against every occurrence a plain loop sees.
#include "../src/two_way.hpp"

namespace {

// Each test of these once per test locale.
class SearchInLocale : public support::EveryLocale {};
class StristrnInLocale : public support::EveryLocale {};

using reference::libc_equal;
using support::offset;
using support::repeat;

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
        {"C", "abc", 0x162, 1},     // only the low byte counts: 0x62 is 'b'...
        {"C", "aBc", 0x162, 1},     // ...and it is found in any case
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
        {"C.UTF-8", "\xC3\xA9L", 'l', 2},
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
        // Greek: both sigmas have the capital 0xD3, though 0xD3 lower-cases
        // to 0xF3 alone.
        {support::greek, "\xF2", 0xF3, 0},
        {support::greek, "\xF3", 0xF2, 0},
        {support::greek, "a\xD3", 0xF2, 1},
        // Maltese: 0xA9 lower-cases to 'i' but is its own capital; 0xB9
        // upper-cases to 'I' but is its own lower case.
        {support::maltese, "\xA9", 'i', -1},
        {support::maltese, "i", 0xA9, -1},
        {support::maltese, "\xB9", 'i', 0},
        {support::maltese, "I\xB9", 0xB9, 0},
        // Ten bytes share the capital 'A'; 'q' has the capital 0xD0 and 'Q'
        // its own; 'B' lower-cases to 'c'.
        {support::odd_case, "xyz\xE5", 'a', 3},
        {support::odd_case, "\xE5", 0xE0, 0},
        {support::odd_case, "Q", 'q', -1},
        {support::odd_case, "Q\xD0", 'q', 1},
        {support::odd_case, "B", 'c', -1},
        {support::odd_case, "cb", 'B', 1},
        // '@' has the capital 'A' beside the usual pair, which a scan for
        // the pair alone would pass.
        {support::ascii_extras, "b@a", 'a', 1},
        {support::ascii_extras,
         "\xE9"
         "b@a",
         'a', 2},  // after a byte that needs a look
        {support::ascii_extras, "bA@", '@', 1},
        {support::ascii_extras, "x^C", 'c', 2},
    };
    // Each string after 0, 20 and 70 bytes that match nothing and before 0
    // or 40 more: short enough for the plain loop, or long enough for a scan
    // that finds its answer near its start or far into it.
    for (const CharCase &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        for (size_t skip : {0, 20, 70}) {
            for (size_t tail : {0, 40}) {
                const std::string s = std::string(skip, '.') + t.s + std::string(tail, '.');
                EXPECT_EQ(offset(s.c_str(), strichr(s.c_str(), t.c)),
                          t.want < 0 ? -1 : t.want + static_cast<long>(skip))
                    << t.locale << " " << skip << " + '" << t.s << "' + " << tail << " c=" << t.c;
            }
        }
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
        {"aab", "ab", 2, 1},    // overlapping candidates
        {"xaxb", "ab", 0, 1},   // n 0: the first byte decides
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
// agrees; a needle is found where the capitals of its first byte agree (the
// candidate search) and strncasecmp() agrees (the comparison).  Each pair in
// a one-byte string, after 70 bytes that match nothing, past the plain
// head, and 3 and 400 bytes into a string of some hundred; and at either end
// of a two-byte needle, where the candidates are filtered on two bytes.
TEST_P(SearchInLocale, AgreesWithTheCLibraryOnEveryBytePair) {
    const char *const name = locale();
    for (int d = 1; d < 256; ++d) {
        const char nd[2] = {static_cast<char>(d), '\0'};
        const char first[3] = {static_cast<char>(d), '#', '\0'}, second[3] = {'#', static_cast<char>(d), '\0'};
        // Filler that is no candidate for d, nor for '#'.
        const char filler = toupper(d) == toupper('.') ? ',' : '.';
        char h[80];
        memset(h, filler, 70);
        std::string near(73, filler), far(470, filler);
        for (int c = 1; c < 256; ++c) {
            const bool capital = toupper(c) == toupper(d);
            const char one[2] = {static_cast<char>(c), '\0'};
            const bool equal = capital && libc_equal(one, nd, 1);
            ASSERT_EQ(strichr(one, d) != nullptr, capital) << name << " " << c << " " << d;
            ASSERT_EQ(stristrn(one, nd, 0) != nullptr, capital) << name << " " << c << " " << d;
            ASSERT_EQ(stristrn(one, nd, 1) != nullptr, equal) << name << " " << c << " " << d;
            // n past the needle: both terminators are compared too.
            ASSERT_EQ(stristrn(one, nd, 3) != nullptr, equal) << name << " " << c << " " << d;

            // The needle's end against c: they agree where c lowers as the
            // terminator does, and the comparison ends there, before the
            // junk that follows the needle here.
            const char then[3] = {static_cast<char>(d), static_cast<char>(c), '\0'};
            const char ended[3] = {static_cast<char>(d), '\0', 'J'};
            for (size_t n : {2, 3})
                ASSERT_EQ(offset(then, stristrn(then, ended, n)),
                          offset(then, reference::stristrn(then, ended, n)))
                    << name << " " << c << " " << d << " n " << n;

            h[70] = static_cast<char>(c);
            h[71] = '\0';
            ASSERT_EQ(offset(h, strichr(h, d)), capital ? 70 : -1) << name << " " << c << " " << d;
            ASSERT_EQ(offset(h, stristrn(h, nd, 0)), capital ? 70 : -1) << name << " " << c << " " << d;
            ASSERT_EQ(offset(h, stristrn(h, nd, 1)), equal ? 70 : -1) << name << " " << c << " " << d;
            ASSERT_EQ(offset(h, stristrn(h, nd, 3)), equal ? 70 : -1) << name << " " << c << " " << d;

            // Near the start of a long string, where a scan that guessed
            // the byte's class stops early and must be right; and far into
            // one, where what the bytes from 0x80 up map to is asked of the
            // table as a whole.
            for (std::string *t : {&near, &far}) {
                const long at = t == &near ? 3 : 400;
                (*t)[static_cast<size_t>(at)] = static_cast<char>(c);
                ASSERT_EQ(offset(t->c_str(), strichr(t->c_str(), d)), capital ? at : -1)
                    << name << " " << c << " " << d << " at " << at;
                ASSERT_EQ(offset(t->c_str(), stristrn(t->c_str(), nd, 1)), equal ? at : -1)
                    << name << " " << c << " " << d << " at " << at;
                (*t)[static_cast<size_t>(at)] = filler;
            }

            h[71] = '#';
            h[72] = '\0';
            const bool first_equal = capital && libc_equal(h + 70, first, 2);
            ASSERT_EQ(offset(h, stristrn(h, first, 2)), first_equal ? 70 : -1) << name << " " << c << " " << d;
            h[70] = '#';
            h[71] = static_cast<char>(c);
            const char hash[3] = {'#', '\0', 'J'};
            ASSERT_EQ(offset(h, stristrn(h, hash, 2)), offset(h, reference::stristrn(h, hash, 2)))
                << name << " " << c << " " << d;
            // Where a table lowers d as it lowers the terminator, "#d"
            // is also found at the last '#', as the text's end.
            ASSERT_EQ(offset(h, stristrn(h, second, 2)), offset(h, reference::stristrn(h, second, 2)))
                << name << " " << c << " " << d;
        }
    }
}

struct LocaleNeedleCase {
    const char *locale;
    const char *haystack;
    const char *needle;
    size_t n;
    long want;
};

// Candidates by capital, comparison by strncasecmp(): in locales whose
// upper- and lower-case classes differ the two disagree, both ways.  Each
// haystack as it is and after 70 bytes that match nothing.
TEST(Stristrn, FollowsTheLocale) {
    const LocaleNeedleCase cases[] = {
        {support::latin9, "x\xBEZ\xC9t\xE9", "\xFFz", 2, 1},
        {support::latin9, "x\xBEZ\xC9t\xE9", "\xC9T\xC9", 3, 3},
        {"C", "x\xBEZ", "\xFFz", 2, -1},
        // UTF-8: byte by byte, so E with acute (0xC3 0x89) is not found for
        // e with acute (0xC3 0xA9), but the ASCII after it folds.
        {"C.UTF-8", "\xC3\x89LAN \xC3\xA9LAN", "\xC3\xA9lan", 5, 6},
        {"C.UTF-8", "\xC3\x89LAN", "\xC3\xA9lan", 5, -1},
        // Greek: 0xF2 is a candidate for 0xF3 (same capital) that the
        // comparison rejects (different lower case); 0xD3 lower-cases to 0xF3.
        {support::greek, "\xF2", "\xF3", 1, -1},
        {support::greek, "\xF2", "\xF3", 0, 0},
        {support::greek, "\xF3", "\xF2", 1, -1},
        {support::greek, "\xF3", "\xF2", 0, 0},
        {support::greek, "\xD3", "\xF3", 1, 0},
        {support::greek, "\xD3", "\xF2", 1, -1},
        {support::greek, "\xF2\xF3", "\xF3", 1, 1},
        {support::greek, "x\xF2 x\xD3", "X\xF3", 2, 3},
        // Maltese: 0xA9 is no candidate for 'i' though it compares equal;
        // 0xB9 is a candidate for 'i' that does not.
        {support::maltese, "\xA9", "i", 1, -1},
        {support::maltese, "\xA9", "i", 0, -1},
        {support::maltese, "I", "\xA9", 1, -1},
        {support::maltese, "\xB9", "i", 1, -1},
        {support::maltese, "\xB9", "i", 0, 0},
        {support::maltese, "\xA9x", "ix", 2, -1},
        {support::maltese, "x\xA9", "xi", 2, 0},
        {support::maltese, "xI x\xB9", "x\xB9", 2, 3},
        {support::maltese, "xI x\xB9", "xi", 2, 0},
        // Odd tables: 'B' lower-cases to 'c', 'q' upper-cases to 0xD0, ten
        // bytes share the capital 'A' but only 'A' and 'a' lower-case to 'a'.
        {support::odd_case, "B", "c", 1, -1},
        {support::odd_case, "xB", "xc", 2, 0},
        {support::odd_case, "b", "B", 1, -1},
        {support::odd_case, "b", "B", 0, 0},
        {support::odd_case, "Q", "q", 1, -1},
        {support::odd_case, "\xD0", "q", 1, 0},
        {support::odd_case, "\xE3", "a", 1, -1},
        {support::odd_case, "\xE3", "a", 0, 0},
        {support::odd_case,
         "\xE0\xE7"
         "A",
         "a", 1, 2},
        {support::odd_case,
         "\xE0\xE7"
         "cb",
         "\xE7"
         "B",
         2, 1},
        {support::odd_case,
         "\xE0\xE7"
         "ac",
         "aB", 2, 2},
        {support::odd_case,
         "\xE0"
         "ab",
         "aB", 2, -1},
    };
    const std::string head(70, '.');
    for (const LocaleNeedleCase &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        EXPECT_EQ(offset(t.haystack, stristrn(t.haystack, t.needle, t.n)), t.want)
            << t.locale << " '" << t.haystack << "' '" << t.needle << "' n=" << t.n;
        const std::string h = head + t.haystack;
        EXPECT_EQ(offset(h.c_str(), stristrn(h.c_str(), t.needle, t.n)), t.want < 0 ? -1 : t.want + 70)
            << t.locale << " 70 + '" << t.haystack << "' '" << t.needle << "' n=" << t.n;
    }
}

// Random strings of up to a few KiB over case pairs, high bytes (some of
// them case pairs in Latin-9) and Turkish i's, in every locale.
TEST_P(SearchInLocale, LongStringsAgreeWithThePlainLoops) {
    static const char alphabet[] = "aAbBiIzZ \xE9\xC9\xFF\xBE\xDD\xFD\x80.\xF2\xF3\xD3\xA9\xB9qQ\xD0"
                                   "cC\xE0\xE3\xE7\xA0@^";
    std::mt19937 rng(1);
    const char *const name = locale();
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

// The confirmations of the tables that the scans make once a haystack has
// gone on (a letter's capital is had by it and its partner alone; no byte
// from 0x80 up lowers to the needle's filtered byte) stand for every byte
// met there, in every locale: each byte hundreds of bytes in, after a high
// byte that began a failed candidate, as the first byte of an occurrence
// and as the second, hundreds of bytes before the end.  The needle bytes are those with extra members in
// some test locale.
TEST_P(SearchInLocale, EveryByteHundredsOfBytesInIsWhatTheTablesSay) {
    static const char heads[] = "aAcCiIqQxXkKyYmM";
    const char *const name = locale();
    for (int c = 1; c < 256; ++c) {
        const std::string dots(300, '.');
        // Not in the terminator's block, where the first byte alone decides.
        const std::string h = dots + "\xE0\xE0" + dots + "z" + static_cast<char>(c) + "z" + dots;
        for (const char *e = heads; *e; ++e) {
            const std::string second = std::string("z") + *e, first = std::string(1, *e) + "z";
            ASSERT_EQ(strichr(h.c_str(), *e), reference::strichr(h.c_str(), *e)) << name << " " << c << *e;
            ASSERT_EQ(stristrn(h.c_str(), second.c_str(), 2), reference::stristrn(h.c_str(), second.c_str(), 2))
                << name << " " << c << " " << second;
            ASSERT_EQ(stristrn(h.c_str(), first.c_str(), 2), reference::stristrn(h.c_str(), first.c_str(), 2))
                << name << " " << c << " " << first;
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

// Text built against a candidate scan: runs of one byte, periodic texts
// over one to three bytes, blanks before a letter, where the bytes a scan
// filters on occur at nearly every position and a needle agrees far into
// itself at each.  The needle is cut from the haystack, often with one
// byte changed (at its end, where a scan learns it last), and compared
// over fewer bytes than it has, all of them, and more; the haystack ends
// at an inaccessible page.  Long needles over small alphabets are where
// a linear scan and a candidate scan part if either is wrong.
TEST_P(StristrnInLocale, TextBuiltAgainstTheCandidateScanAgreesWithThePlainLoop) {
    static const char bytes[] = "aAbBcC \n\xE9\xC9iI\xA9\xB9\xDD\xFD\xF2\xF3\xD3Xx@^";
    const int trials = support::under_valgrind() ? 4 : 60;
    std::mt19937 rng(18);
    support::GuardedPage page, needle_page;
    const char *const name = locale();
    for (int trial = 0; trial < trials; ++trial) {
        std::string alphabet;
        for (unsigned k = 1 + rng() % 3; k; --k)
            alphabet += bytes[rng() % (sizeof bytes - 1)];
        auto any = [&] { return alphabet[rng() % alphabet.size()]; };
        std::string unit;
        for (unsigned k = 1 + rng() % 5; k; --k)
            unit += any();
        if (trial % 5 == 0)
            unit = std::string(1 + rng() % 40, ' ') + "x";  // indented text
        // Four shapes: the unit repeated; repeated, then random over
        // the same bytes (the needle often across the seam); random
        // throughout, where candidates pass at every few positions; and
        // the unit repeated r times and broken, over and over, before r +
        // 1 repetitions (a periodic needle that nearly occurs
        // everywhere, and occurs last).
        const int shape = trial % 4;
        const size_t len = 200 + rng() % 3800;
        std::string hay;
        const size_t seam = shape == 0 ? len : shape == 1 ? len / 2 + rng() % (len / 2) : 0;
        while (hay.size() < seam)
            hay += unit;
        hay.resize(seam);
        while (hay.size() < len)
            hay += any();
        if (trial % 4 == 0)
            hay[rng() % len] = bytes[rng() % (sizeof bytes - 1)];
        const size_t want = 1 + rng() % (trial % 4 == 1 ? 400 : 60);
        size_t from = rng() % len;
        if (trial % 7 == 0)
            from = len - std::min(want, len);  // the needle ends the haystack
        else if (shape == 1 && trial % 2)
            from = seam - std::min(seam, rng() % (want + 1));
        else if (shape == 2)
            from = len - std::min(len, 1 + rng() % (2 * want + 100));
        std::string needle = hay.substr(from, want);
        if (shape == 3) {
            const size_t r = 1 + rng() % (trial % 2 ? 1 + len / 2 / unit.size() : 8);
            std::string near;
            for (size_t k = 0; k < r; ++k)
                near += unit;
            needle = near + unit;
            near += bytes[rng() % (sizeof bytes - 1)];
            hay.clear();
            while (hay.size() + near.size() + needle.size() <= len)
                hay += near;
            hay += needle;
            // The needle in the other case, where the tables have one.
            for (char &c : needle)
                if (rng() % 2)
                    c = static_cast<char>(isupper(static_cast<unsigned char>(c))
                                              ? tolower(static_cast<unsigned char>(c))
                                              : toupper(static_cast<unsigned char>(c)));
            if (strlen(needle.c_str()) != needle.size())
                needle = near + unit;  // a table mapped some byte to the terminator
        }
        switch (trial / 3 % 3) {
            case 0: break;
            case 1: needle.back() = bytes[rng() % (sizeof bytes - 1)]; break;
            default: needle[rng() % needle.size()] = bytes[rng() % (sizeof bytes - 1)];
        }
        // Where the needle was cut, a first byte that compares equal but
        // has another capital, where the tables have one ('B' for 'c' in
        // odd_case, 0xA9 for 'i' in Maltese): the folded needle occurs
        // there, but it is no answer.
        if (trial % 5 == 4 && shape != 3)
            for (int c = 1; c < 256; ++c)
                if (reference::lower(static_cast<char>(c)) == reference::lower(hay[from]) &&
                    reference::upper(static_cast<char>(c)) != reference::upper(hay[from])) {
                    hay[from] = static_cast<char>(c);
                    break;
                }
        const char *h = page.place(hay.c_str());
        const char *nd = needle_page.place(needle.c_str());
        for (size_t n : {needle.size() - 1, needle.size(), needle.size() + 1 + rng() % 4})
            ASSERT_EQ(offset(h, stristrn(h, nd, n)), offset(h, reference::stristrn(h, nd, n)))
                << name << " trial " << trial << " haystack " << len << " of '" << unit << "' needle '" << needle
                << "' n " << n;
    }
}

// Text where the needle's first byte and the byte the scan first filters on
// beside it recur together every few bytes, as a phrase of the text does
// around a needle cut from it: after some dozens of failed candidates the
// scan filters on another byte of the needle, chosen from what it met.
// Every occurrence must still be found: the needle is placed at every
// offset around the place of the change, at the page's end, and later,
// each byte of it any byte that the tables fold as it, with high bytes
// beginning failed candidates before it; and it is left out.
TEST(Stristrn, AFilterChangedWithinTheCallStillFindsEveryOccurrence) {
    static const char *const phrases[] = {"s to the recipie ",
                                          "of the software, ",
                                          "the License, or ",
                                          "permission notice",
                                          "\xE9t\xE9 de la mer, \xE9t\xE9 ",
                                          "a-b-c-d-a-b-c-d-"};
    static const char extras[] = "\xE9\xC9\xDD\xFD\xA9\xB9\x80 .qQzZiIcC^";
    std::mt19937 rng(26);
    support::GuardedPage page, needle_page;
    const int trials = support::under_valgrind() ? 2 : 8;
    for (const char *name : support::all_locales) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok()) << scope.why();
        for (int trial = 0; trial < trials; ++trial) {
            const std::string unit = phrases[trial % (sizeof phrases / sizeof *phrases)];
            const size_t m = std::min(unit.size() - 1, size_t{4} + rng() % 14);
            std::string needle = unit.substr(0, m);
            needle[1 + rng() % (m - 1)] = extras[rng() % (sizeof extras - 1)];
            if (strlen(needle.c_str()) != needle.size())
                continue;
            // The needle as the text may spell it: each byte one that
            // lowers as it does (its own, its partner, a high byte).
            auto spelt = [&] {
                std::string out = needle;
                for (char &c : out) {
                    std::vector<char> same;
                    for (int b = 1; b < 256; ++b)
                        if (reference::lower(static_cast<char>(b)) == reference::lower(c) &&
                            (&c != &out[0] || reference::upper(static_cast<char>(b)) == reference::upper(c)))
                            same.push_back(static_cast<char>(b));
                    if (!same.empty())
                        c = same[rng() % same.size()];
                }
                return out;
            };
            std::string text;
            while (text.size() < 3900) {
                text += unit;
                if (rng() % 8 == 0)
                    text += extras[rng() % (sizeof extras - 1)];
            }
            text.resize(3900);
            // The change comes after two samples of a few dozen candidates,
            // one or two a phrase, past the first loop's 64 bytes.
            std::vector<size_t> places = {text.size() - m, 2000 + rng() % 1800, text.size()};
            for (size_t phrases_in : {32, 64})
                for (size_t at = 64 + (phrases_in - 3) * unit.size(); at < 64 + (phrases_in + 4) * unit.size();
                     ++at)
                    places.push_back(at);
            for (size_t at : places) {
                std::string hay = text;
                if (at < hay.size())
                    hay.replace(at, m, spelt());
                const char *h = page.place(hay.c_str());
                const char *nd = needle_page.place(needle.c_str());
                for (size_t n : {m, m + 1})
                    ASSERT_EQ(offset(h, stristrn(h, nd, n)), offset(h, reference::stristrn(h, nd, n)))
                        << name << " phrase '" << unit << "' needle '" << needle << "' at " << at << " n " << n;
            }
        }
        // An occurrence one byte after the failed candidate at which the
        // filter changes: "abcdXfgg " passes the first filter ('a', and 'g'
        // 7 on) at each phrase, 'e' 4 on is then taken, and the needle
        // written one byte into a phrase leaves its candidate standing.
        for (size_t j = 20; j < 100; ++j) {
            std::string hay;
            while (hay.size() < 3000)
                hay += "abcdXfgg ";
            hay.replace(9 * j + 1, 8, "ABCDEFGG");
            const char *h = page.place(hay.c_str());
            const char *nd = needle_page.place("abcdefgg");
            ASSERT_EQ(offset(h, stristrn(h, nd, 8)), offset(h, reference::stristrn(h, nd, 8))) << name << " " << j;
        }
    }
}

// A byte that compares equal to the needle's first but has another capital
// ('B' for 'c' in odd_case, 0xA9 for 'i' in Maltese, '^' for 'c' with the
// ASCII extras) begins no answer, after the candidates have cost enough
// for the linear scan to take over: it must ask each place it finds for
// the capital, as the candidate scan asks each candidate.
TEST_P(StristrnInLocale, TheLinearScanAsksEachPlaceForTheNeedlesCapital) {
    int pairs = 0;
    const char *const name = locale();
    for (int x = 1; x < 256; ++x)
        for (int y = 1; y < 256; ++y) {
            const char cx = static_cast<char>(x), cy = static_cast<char>(y);
            if (reference::lower(cx) != reference::lower(cy) || reference::upper(cx) == reference::upper(cy))
                continue;
            // Candidates two bytes apart that agree for 40 bytes: the
            // budget is soon spent.
            const char u = reference::lower('u') == reference::lower(cx) ? 'w' : 'u';
            const std::string xu = std::string(1, cx) + u, needle = repeat(xu, 20) + '#';
            const std::string wrong = repeat(xu, 1500) + cy + u + repeat(xu, 19) + '#';
            const std::string right = wrong + needle;
            for (size_t n : {needle.size(), needle.size() + 1}) {
                ASSERT_EQ(offset(right.c_str(), stristrn(right.c_str(), needle.c_str(), n)),
                          offset(right.c_str(), reference::stristrn(right.c_str(), needle.c_str(), n)))
                    << name << " " << x << " " << y << " n " << n;
                ASSERT_EQ(offset(wrong.c_str(), stristrn(wrong.c_str(), needle.c_str(), n)),
                          offset(wrong.c_str(), reference::stristrn(wrong.c_str(), needle.c_str(), n)))
                    << name << " " << x << " " << y << " n " << n;
            }
            ++pairs;
        }
    if (pairs == 0)
        GTEST_SKIP() << "no byte here folds as another does but has another capital";
}

// Both branches of the linear scan after a spent budget: needles that
// repeat with a period and needles whose repetition ends in another byte,
// decoys that the scan finds and its caller turns down, then windows at
// the period with one byte broken, at each offset.
TEST_P(StristrnInLocale, TheLinearScanForgetsWhatADecoyMatched) {
    const char *const name = locale();
    char y = '\0', decoy = '\0';
    for (int b = 1; b < 256 && !decoy; ++b)
        decoy = support::other_capital(y = static_cast<char>(b));
    if (!decoy)
        GTEST_SKIP() << "no byte here lowers as another does but has another capital";
    // Fewer shapes under valgrind, which takes a minute for all of them.
    const bool quick = support::under_valgrind();
    std::vector<support::DecoyShape> shapes;
    for (size_t m : {40, 100})
        for (size_t p : {1, 2, 5})
            for (const bool periodic : {true, false})
                for (unsigned decoys : {1u, 2u})
                    for (size_t broken = 1; broken <= m + 2 * p; ++broken)
                        if (!quick || (m == 40 && p < 5))
                            shapes.push_back({y, decoy, p, m, periodic, decoys, broken});
    support::GuardedPage page, needle_page;
    std::string needle, hay;
    for (const support::DecoyShape &shape : shapes) {
        support::build_decoys(shape, needle, hay);
        const char *h = page.place(hay.c_str()), *nd = needle_page.place(needle.c_str());
        for (size_t n : {needle.size(), needle.size() + 1})
            ASSERT_EQ(offset(h, stristrn(h, nd, n)), offset(h, reference::stristrn(h, nd, n)))
                << name << " first " << static_cast<int>(static_cast<unsigned char>(y)) << " m " << shape.length
                << " period " << shape.period << (shape.periodic ? "" : " broken at the end") << " decoys "
                << shape.decoys << " break " << shape.broken << " n " << n;
    }
}

// The linear scan offers every place where the folded needle occurs, in
// order, each once, and stops at the one its caller takes: random and
// periodic needles over two or three bytes, in texts over the same bytes,
// in locales whose folds join more than a byte and its partner.  Short
// needles, and long ones whose halves span many 16-byte blocks.
TEST(TwoWay, OffersEveryFoldedOccurrenceInOrder) {
    std::mt19937 rng(2);
    struct Size {
        int trials;
        size_t text, unit_repeats, random_needle;
    };
    for (const Size size : {Size{3000, 600, 40, 8}, Size{300, 3000, 300, 80}}) {
        for (const char *name : {"C", support::latin9, support::greek, support::odd_case}) {
            support::LocaleScope scope(name);
            ASSERT_TRUE(scope.ok()) << scope.why();
            const tovan::CaseTable lower = tovan::CaseTable::lower();
            static const char bytes[] = "aAbB\xF2\xF3\xD3\xE0\xE3";
            for (int trial = 0; trial < size.trials; ++trial) {
                std::string alphabet;
                for (unsigned k = 2 + rng() % 2; k; --k)
                    alphabet += bytes[rng() % (sizeof bytes - 1)];
                auto any = [&] { return alphabet[rng() % alphabet.size()]; };
                std::string text(rng() % size.text, ' ');
                for (char &c : text)
                    c = any();
                std::string needle;
                if (trial % 2) {
                    std::string unit(1 + rng() % 4, ' ');
                    for (char &c : unit)
                        c = any();
                    while (needle.size() < 1 + rng() % size.unit_repeats)
                        needle += unit;
                    needle.resize(1 + rng() % needle.size());
                    for (size_t at = rng() % 4; at < text.size(); at += 1 + rng() % 50)
                        text.replace(at, std::min(needle.size(), text.size() - at), needle, 0,
                                     std::min(needle.size(), text.size() - at));
                } else {
                    needle.resize(1 + rng() % size.random_needle);
                    for (char &c : needle)
                        c = any();
                }
                const size_t m = needle.size();
                std::vector<size_t> want, offered;
                // Where each of the m bytes lowers as the needle's does.
                for (size_t j = 0; j + m <= text.size(); ++j)
                    if (std::equal(needle.begin(), needle.end(), text.begin() + static_cast<long>(j),
                                   [](char a, char b) { return reference::lower(a) == reference::lower(b); }))
                        want.push_back(j);
                const char *t = text.c_str();
                EXPECT_EQ(tovan::two_way(lower, t, needle.c_str(), m,
                                         [&](const char *at) {
                                             offered.push_back(static_cast<size_t>(at - t));
                                             return false;
                                         }),
                          nullptr);
                ASSERT_EQ(offered, want) << name << " '" << text << "' '" << needle << "'";
                if (want.empty())
                    continue;
                // Taking one stops the scan there.
                const size_t take = want[rng() % want.size()];
                EXPECT_EQ(tovan::two_way(lower, t, needle.c_str(), m,
                                         [&](const char *at) { return static_cast<size_t>(at - t) == take; }),
                          t + take);
            }
        }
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

TOVAN_IN_EVERY_LOCALE(SearchInLocale);
TOVAN_IN_EVERY_LOCALE(StristrnInLocale);

}  // namespace
