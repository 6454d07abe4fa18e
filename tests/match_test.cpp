// SPDX-License-Identifier: MIT
#include <ctype.h>
#include <pthread.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/every_locale.hpp"
#include "support/locales.hpp"
#include "support/reference.hpp"
#include "support/text.hpp"

namespace {

// Each test of these once per test locale.
class StripatInLocale : public support::EveryLocale {};

using reference::libc_equal;

using support::repeat;

struct MatchCase {
    const char *text;
    const char *pattern;
    int want;
};

void check(const MatchCase *begin, const MatchCase *end) {
    for (const MatchCase *t = begin; t != end; ++t) {
        EXPECT_EQ(stripat(t->text, t->pattern), t->want)
            << "text '" << t->text << "' pattern '" << t->pattern << "'";
        EXPECT_EQ(stripatn(t->text, t->pattern, SIZE_MAX), t->want)
            << "text '" << t->text << "' pattern '" << t->pattern << "' bound SIZE_MAX";
        EXPECT_EQ(stripatn(t->text, t->pattern, strlen(t->pattern)), t->want)
            << "text '" << t->text << "' pattern '" << t->pattern << "' bound its length";
    }
}

TEST(Stripat, HeadIsComparedInPlace) {
    const MatchCase cases[] = {
        {"abc", "abc", 0}, {"ABC", "abc", 0}, {"abcd", "abc", -1}, {"ab", "abc", -1},
        {"", "", 0},       {"x", "", -1},     {"", "*", 0},        {"anything", "*", 0},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, WhitespaceRunsInTheHeadFitAnyRun) {
    const MatchCase cases[] = {
        {"a b", "a b", 0},
        {"a \t\n  b", "a b", 0},
        {"ab", "a b", -1},
        {"a b", "a  b", 0},
        {"a b ", "a b", -1},
        {"a b ", "a b ", 0},
        {"a b", "a b ", -1},
        {"a b  ", "a b ", 0},
        {" a", " a", 0},
        {"  a", " a", 0},
        {"a", " a", -1},
        {"\t", " ", 0},
        {"\n", " ", 0},
        {"a b", "a\tb", 0},
        {"a   zzz", "a *", 0},
        {"a", "a *", -1},
        // After a wildcard whitespace is an ordinary byte.
        {"a  b", "a * b", -1},
        {"a x b", "a * b", 0},
        {"foo bar", "*o b*", 0},
        {"foo  bar", "*o b*", -1},
        {"foo\tbar", "*o b*", -1},
        {"foo\tbar", "foo bar", 0},
        {"x y", "x* y", 0},
        {"x  y", "x* y", 0},
        {"x  y", "x*  y", 0},
        {"x y", "x*  y", -1},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, QuestionMarkTakesOneByteThenActsAsAStar) {
    const MatchCase cases[] = {
        {"a", "?", 0},       {"ab", "?", 0},       {"", "?", -1},      {"abc", "a?c", 0},
        {"abXc", "a?c", 0},  {"ac", "a?c", -1},    {"abX", "a?c", -1}, {"abXYZ", "a?c", -1},
        {"xyzbc", "?bc", 0}, {"abxd", "a?cd", -1}, {"ab", "*?", 0},    {"", "*?", -1},
        {"ac", "a*?c", -1},  {"abc", "a*?c", 0},   {"ab", "a??", -1},  {"abc", "a??", 0},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, StarSegmentsAreSearchedCaseInsensitively) {
    const MatchCase cases[] = {
        {"Report Final.TXT", "report*.txt", 0},
        {"Report Final.TXT.bak", "report*.txt", -1},
        {"abab", "*ab", 0},
        {"aXbXc", "a*b*c", 0},
        {"abc", "a**c", 0},
        {"abcbc", "*bc*bc", 0},
        {"abcb", "*bc*bc", -1},
        {"bcbc", "*bcbc", 0},
        // The leftmost occurrence is taken when a wildcard follows.
        {"xaayaa", "*aa*aa", 0},
        {"aaa", "*aa*a", 0},
        {"aa", "*aa*a", -1},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, FourteenStarSegmentsFitFifteenNever) {
    const std::string x14(14, 'x'), x15(15, 'x');
    EXPECT_EQ(stripat(x14.c_str(), repeat("*x", 14).c_str()), 0);
    EXPECT_EQ(stripat(x15.c_str(), repeat("*x", 15).c_str()), -1);
    EXPECT_EQ(stripat(x15.c_str(), (repeat("*x", 14) + "*").c_str()), 0);
    EXPECT_EQ(stripat((x14 + "y").c_str(), (repeat("*x", 14) + "?").c_str()), 0);
    // The head and wildcard runs cost no depth.
    const std::string x16(16, 'x');
    EXPECT_EQ(stripat(("head" + x16).c_str(), ("head??" + repeat("*x", 14)).c_str()), 0);
    EXPECT_EQ(stripat(("head" + x16).c_str(), ("head?" + repeat("*x", 15)).c_str()), -1);
    // The literal matcher agrees around the limit (at most 2^15 calls).
    for (size_t k = 12; k <= 16; ++k)
        for (size_t n = k - 1; n <= k + 1; ++n) {
            const std::string text(n, 'x');
            for (const std::string &pat : {repeat("*x", k), repeat("*x", k) + "*"})
                EXPECT_EQ(stripat(text.c_str(), pat.c_str()),
                          reference::stripat_r(text.c_str(), pat.c_str(), pat.size(), 1))
                    << "text x^" << n << " pattern " << pat;
        }
}

// stripatn starts at the same depth as stripat: its bound, inside the
// pattern or past it, decides how many star segments there are.
TEST(Stripatn, FourteenStarSegmentsFitFifteenNever) {
    const std::string p15 = repeat("*x", 15), p14 = repeat("*x", 14);
    const std::string head = "head??" + p15;
    const struct {
        const char *prefix;
        size_t xs;
        const std::string &pattern;
        size_t bound;
        int want;
    } cases[] = {
        {"", 14, p14, 28, 0},
        {"", 14, p14, 29, 0},
        {"", 14, p14, SIZE_MAX, 0},
        {"", 15, p15, 30, -1},
        {"", 15, p15, 31, -1},
        {"", 15, p15, SIZE_MAX, -1},
        {"", 14, p15, 28, 0},  // the bound leaves fourteen segments...
        {"", 15, p15, 29, 0},  // ...and a star after them
        {"", 15, p15, 30, -1},
        {"", 13, p15, 26, 0},
        {"", 14, p15, 27, 0},
        {"", 16, p15, 29, 0},
        // "head??" costs no depth: its question marks take two bytes.
        {"head", 16, head, 6 + 28, 0},
        {"head", 17, head, 6 + 28, 0},
        {"head", 14, head, 6 + 28, -1},
        {"head", 17, head, 6 + 30, -1},
    };
    for (const auto &t : cases) {
        const std::string text = t.prefix + std::string(t.xs, 'x');
        EXPECT_EQ(stripatn(text.c_str(), t.pattern.c_str(), t.bound), t.want)
            << "text " << text << " pattern " << t.pattern << " bound " << t.bound;
        EXPECT_EQ(reference::stripat_r(text.c_str(), t.pattern.c_str(), t.bound, 1), t.want)
            << "text " << text << " pattern " << t.pattern << " bound " << t.bound;
    }
}

TEST(Stripat, AdversarialPatternsAnswerCorrectly) {
    const std::string xs(100000, 'x');
    EXPECT_EQ(stripat(xs.c_str(), (repeat("*x", 14) + "*y").c_str()), -1);
    EXPECT_EQ(stripat(xs.c_str(), (repeat("*x", 13) + "*y").c_str()), -1);
    EXPECT_EQ(stripat((xs + "y").c_str(), (repeat("*x", 13) + "*y").c_str()), 0);
    EXPECT_EQ(stripat(xs.c_str(), (repeat("*x", 13) + "*").c_str()), 0);
    const std::string as(4096, 'a');
    EXPECT_EQ(stripat(as.c_str(), (repeat("a*", 14) + "b").c_str()), -1);
    EXPECT_EQ(stripat((as + "b").c_str(), (repeat("a*", 14) + "b").c_str()), 0);
}

TEST(Stripatn, TheBoundEndsThePattern) {
    EXPECT_EQ(stripatn("abc", "abcdef", 3), 0);
    EXPECT_EQ(stripatn("abc", "ab*", 2), -1);
    EXPECT_EQ(stripatn("abcd", "ab*", 3), 0);
    EXPECT_EQ(stripatn("", "abc", 0), 0);
    EXPECT_EQ(stripatn("x", "abc", 0), -1);
    EXPECT_EQ(stripatn("a ", "a b", 2), 0);
    EXPECT_EQ(stripatn("a  ", "a b", 2), 0);
    EXPECT_EQ(stripatn("ab", "a b", 2), -1);
    EXPECT_EQ(stripatn("abcd", "*bc*", 3), -1);
    EXPECT_EQ(stripatn("xbc", "*bc*", 3), 0);
    const char after_nul[] = {'a', '?', '\0', 'z', 'z', '*'};
    for (size_t n : {size_t{2}, size_t{3}, size_t{6}, SIZE_MAX})
        EXPECT_EQ(stripatn("ab", after_nul, n), 0) << n;
}

TEST(Stripat, NullArgumentsNeverFit) {
    EXPECT_EQ(stripat(nullptr, "*"), -1);
    EXPECT_EQ(stripat("a", nullptr), -1);
    EXPECT_EQ(stripat(nullptr, nullptr), -1);
    EXPECT_EQ(stripatn(nullptr, "*", 1), -1);
    EXPECT_EQ(stripatn("a", nullptr, 1), -1);
    EXPECT_EQ(stripatn("", nullptr, 0), -1);
}

struct LocaleMatchCase {
    const char *locale;
    const char *text;
    const char *pattern;
    int want;
};

// The head compares capitals; a star segment is searched as stristrn() does,
// candidates by capital and then strncasecmp().  In locales whose upper- and
// lower-case classes differ the two disagree.  Patterns that start with a
// star run also after 70 bytes of text that match nothing.
TEST(Stripat, FollowsTheLocale) {
    const LocaleMatchCase cases[] = {
        {support::latin9, "\xBE\xC9T\xC9", "\xFF*\xE9", 0},
        {support::latin9, "\xBE\xC9T\xC9", "\xFF?t\xE9", 0},
        {support::turkish, "I", "i", -1},
        {support::turkish, "\xDD", "i", 0},
        {"C", "\xBE", "\xFF", -1},
        // UTF-8: case folds byte by byte, so only ASCII letters fold (the
        // bytes of E and e with acute differ and have no case), and '?'
        // fits one byte, half of a two-byte character.
        {"C.UTF-8", "\xC3\x89lan", "*\xC3\xA9lan*", -1},
        {"C.UTF-8", "\xC3\x89lan", "\xC3\xA9lan", -1},
        {"C.UTF-8", "\xC3\xA9LAN", "*\xC3\xA9lan*", 0},
        {"C.UTF-8", "\xC3\xA9", "\xC3?", 0},
        {"C.UTF-8", "x\xC3\xA9y", "x??y", 0},
        // Greek: the sigmas share a capital, not a lower case.
        {support::greek, "\xF2", "\xF3", 0},
        {support::greek, "\xF3", "\xF2", 0},
        {support::greek, "\xF2", "*\xF3", -1},
        {support::greek, "\xF2", "*\xF3*", -1},
        {support::greek, "x\xF2", "x*\xD3", -1},
        {support::greek, "x\xF3", "x*\xD3", 0},
        {support::greek, "\xF2\xF3z", "*\xD3Z*", 0},
        {support::greek, "\xF2z", "*\xF3z*", -1},
        // Maltese: 0xA9 lower-cases to 'i', but its capital is its own.
        {support::maltese, "\xA9", "i", -1},
        {support::maltese, "i", "\xA9", -1},
        {support::maltese, "\xA9", "*i", -1},
        {support::maltese, "x\xA9", "*xi", 0},
        {support::maltese, "x\xA9y", "*xi*", 0},
        {support::maltese, "\xB9", "I", 0},
        {support::maltese, "\xB9", "*i", -1},
        {support::maltese, "\xB9", "*i*", -1},
        // Odd tables: 'B' lower-cases to 'c', 'q' upper-cases to 0xD0, and
        // 0xE0 to 0xE7 upper-case to 'A' but are their own lower case.
        {support::odd_case, "B", "c", -1},
        {support::odd_case, "B", "*c", -1},
        {support::odd_case, "xB", "*xc", 0},
        {support::odd_case, "xBy", "*xc*", 0},
        {support::odd_case, "b", "B", 0},
        {support::odd_case, "b", "*B", -1},
        {support::odd_case, "\xE3", "a", 0},
        {support::odd_case, "\xE3", "*a*", -1},
        {support::odd_case,
         "\xE3"
         "a",
         "*A", 0},
        {support::odd_case, "Q", "q", -1},
        {support::odd_case, "\xD0", "q", 0},
        {support::odd_case, "\xD0", "*q*", 0},
    };
    const std::string head(70, '.');
    for (const LocaleMatchCase &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        EXPECT_EQ(stripat(t.text, t.pattern), t.want) << t.locale << " '" << t.text << "' '" << t.pattern << "'";
        EXPECT_EQ(stripatn(t.text, t.pattern, strlen(t.pattern)), t.want)
            << t.locale << " '" << t.text << "' '" << t.pattern << "'";
        if (t.pattern[0] == '*') {
            const std::string text = head + t.text;
            EXPECT_EQ(stripat(text.c_str(), t.pattern), t.want)
                << t.locale << " 70 + '" << t.text << "' '" << t.pattern << "'";
        }
    }
}

// Every pair of bytes in every locale, against the C library: in the head a
// byte fits where toupper() agrees; in a star segment, where toupper() and
// strncasecmp() both agree, at the end of a short text and after 70 bytes
// that match nothing, alone and in a two-byte segment.
TEST_P(StripatInLocale, AgreesWithTheCLibraryOnEveryBytePair) {
    const char *const name = locale();
    for (int d = 1; d < 256; ++d) {
        if (d == '*' || d == '?')
            continue;
        const char dc = static_cast<char>(d);
        const char head[2] = {dc, '\0'}, last[3] = {'*', dc, '\0'}, middle[4] = {'*', dc, '*', '\0'};
        const char first[5] = {'*', dc, '#', '*', '\0'}, second[5] = {'*', '#', dc, '*', '\0'};
        const char filler = toupper(d) == toupper('.') ? ',' : '.';
        char t[80];
        memset(t, filler, 70);
        for (int c = 1; c < 256; ++c) {
            const char cc = static_cast<char>(c);
            const char one[2] = {cc, '\0'};
            const bool capital = toupper(c) == toupper(d);
            const bool equal = capital && libc_equal(one, head, 1);
            // A whitespace byte in the head fits any whitespace.
            ASSERT_EQ(stripat(one, head) == 0, isspace(d) ? isspace(c) != 0 : capital)
                << name << " " << c << " " << d;
            ASSERT_EQ(stripat(one, last) == 0, equal) << name << " " << c << " " << d;
            t[70] = cc;
            t[71] = '\0';
            ASSERT_EQ(stripat(t, middle) == 0, equal) << name << " " << c << " " << d;
            ASSERT_EQ(stripatn(t, middle, 2) == 0, equal) << name << " " << c << " " << d;
            t[71] = '#';
            t[72] = '\0';
            ASSERT_EQ(stripat(t, first) == 0, capital && libc_equal(t + 70, first + 1, 2))
                << name << " " << c << " " << d;
            t[70] = '#';
            t[71] = cc;
            ASSERT_EQ(stripat(t, second) == 0, libc_equal(t + 70, second + 1, 2)) << name << " " << c << " " << d;
        }
    }
}

// Random small texts and patterns over case pairs, a high byte, whitespace
// and both wildcards, with random bounds: the library against the literal
// matcher.
TEST_P(StripatInLocale, AgreesWithTheLiteralMatcher) {
    static const char alphabet[] = "aAbB \t*?*?\xE9\xC9\xF2\xF3\xD3\xA9\xB9iIqQ\xD0"
                                   "c\xE0\xA0";
    std::mt19937 rng(20261222);
    auto pick = [&](size_t max) {
        std::string s(std::uniform_int_distribution<size_t>(0, max)(rng), ' ');
        for (char &c : s)
            c = alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 2)(rng)];
        return s;
    };
    const char *const name = locale();
    for (int i = 0; i < 200000; ++i) {
        std::string text = pick(10);
        for (char &c : text)
            if (c == '*' || c == '?')
                c = 'a';  // wildcards in the text are plain bytes; keep them rare
        if (i % 7 == 0)
            text += alphabet[i % 4];
        const std::string pattern = pick(8);
        const int want = reference::stripat_r(text.c_str(), pattern.c_str(), pattern.size(), 1);
        ASSERT_EQ(stripat(text.c_str(), pattern.c_str()), want)
            << name << " text '" << text << "' pattern '" << pattern << "'";
        const size_t bound =
            i % 10 == 0 ? SIZE_MAX : std::uniform_int_distribution<size_t>(0, pattern.size() + 1)(rng);
        ASSERT_EQ(stripatn(text.c_str(), pattern.c_str(), bound),
                  reference::stripat_r(text.c_str(), pattern.c_str(), bound, 1))
            << name << " text '" << text << "' pattern '" << pattern << "' bound " << bound;
    }
}

// Star segments of some hundred bytes over texts of some KiB built against
// a candidate scan (runs of one byte, a unit repeated and broken): the
// segment's search hands over to the linear scan there, and must still
// give the matcher every answer the literal one gives.
TEST_P(StripatInLocale, LongSegmentsInTextBuiltAgainstTheCandidateScan) {
    static const char bytes[] = "aAbB x\xE9\xC9\xF2\xF3";
    std::mt19937 rng(1818);
    const int trials = support::under_valgrind() ? 3 : 40;
    const char *const name = locale();
    for (int trial = 0; trial < trials; ++trial) {
        std::string unit(1 + rng() % 3, ' ');
        for (char &c : unit)
            c = bytes[rng() % (sizeof bytes - 1)];
        const std::string near = repeat(unit, 1 + rng() % 80);
        std::string text =
            repeat(near + bytes[rng() % (sizeof bytes - 1)], 1 + (1000 + rng() % 2000) / (near.size() + 1));
        if (trial % 2)
            text += near + unit;
        std::string segment = near + unit;
        if (trial % 3 == 0)
            segment.back() = bytes[rng() % (sizeof bytes - 1)];
        for (const std::string &pattern : {"*" + segment + "*", "*" + segment, "?*" + segment + "*?"}) {
            EXPECT_EQ(stripat(text.c_str(), pattern.c_str()),
                      reference::stripat_r(text.c_str(), pattern.c_str(), pattern.size(), 1))
                << name << " trial " << trial << " pattern '" << pattern << "'";
        }
    }
}

TEST(Stripatn, ReadsNoPatternBytePastItsBound) {
    support::GuardedPage text_page, pattern_page;
    const MatchCase cases[] = {
        {"abc", "abc", 0}, {"abc", "a*c", 0}, {"abcd", "a*c", -1},   {"ab", "a?", 0},
        {"ab", "a ", -1},  {"a ", "a ", 0},   {"xbc", "*bc", 0},     {"xbcx", "*bc*", 0},
        {"ab", "*", 0},    {"", "?", -1},     {"aXbXc", "a*b*c", 0},
    };
    for (const MatchCase &t : cases) {
        const size_t n = strlen(t.pattern);
        const char *pattern = pattern_page.place_bytes(t.pattern, n);  // no terminator
        const char *text = text_page.place(t.text);
        EXPECT_EQ(stripatn(text, pattern, n), t.want) << t.text << " / " << t.pattern;
    }
}

void *match_at_the_depth_limit(void *result) {
    const std::string x14(14, 'x');
    const std::string pat14 = repeat("*x", 14), pat15 = repeat("*x", 15);
    *static_cast<int *>(result) =
        stripat(x14.c_str(), pat14.c_str()) == 0 && stripat(x14.c_str(), pat15.c_str()) == -1;
    return nullptr;
}

// 32 KiB, or the smallest stack the system lets a thread have where that is
// more (128 KiB on some 64-bit architectures).
size_t small_stack_size() {
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    return std::max<size_t>(32 * 1024, least > 0 ? static_cast<size_t>(least) : PTHREAD_STACK_MIN);
}

TEST(Stripat, RunsAtTheDepthLimitOnASmallStack) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, small_stack_size()), 0);
    pthread_t thread;
    int ok = 0;
    ASSERT_EQ(pthread_create(&thread, &attr, match_at_the_depth_limit, &ok), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(ok, 1);
}

TOVAN_IN_EVERY_LOCALE(StripatInLocale);

}  // namespace
