// SPDX-License-Identifier: MIT
#include <pthread.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/locales.hpp"
#include "support/reference.hpp"

namespace {

std::string repeat(const std::string &s, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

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
    }
}

TEST(Stripat, HeadIsComparedInPlace) {
    const MatchCase cases[] = {
        {"abc", "abc", 0},  {"ABC", "abc", 0}, {"abcd", "abc", -1},
        {"ab", "abc", -1},  {"", "", 0},       {"x", "", -1},
        {"", "*", 0},       {"anything", "*", 0},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, WhitespaceRunsInTheHeadFitAnyRun) {
    const MatchCase cases[] = {
        {"a b", "a b", 0},       {"a \t\n  b", "a b", 0}, {"ab", "a b", -1},
        {"a b", "a  b", 0},      {"a b ", "a b", -1},     {"a b ", "a b ", 0},
        {"a b", "a b ", -1},     {"a b  ", "a b ", 0},    {" a", " a", 0},
        {"  a", " a", 0},        {"a", " a", -1},         {"\t", " ", 0},
        {"\n", " ", 0},          {"a b", "a\tb", 0},      {"a   zzz", "a *", 0},
        {"a", "a *", -1},
        // After a wildcard whitespace is an ordinary byte.
        {"a  b", "a * b", -1},   {"a x b", "a * b", 0},   {"foo bar", "*o b*", 0},
        {"foo  bar", "*o b*", -1}, {"foo\tbar", "*o b*", -1}, {"foo\tbar", "foo bar", 0},
        {"x y", "x* y", 0},      {"x  y", "x* y", 0},     {"x  y", "x*  y", 0},
        {"x y", "x*  y", -1},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, QuestionMarkTakesOneByteThenActsAsAStar) {
    const MatchCase cases[] = {
        {"a", "?", 0},      {"ab", "?", 0},     {"", "?", -1},       {"abc", "a?c", 0},
        {"abXc", "a?c", 0}, {"ac", "a?c", -1},  {"abX", "a?c", -1},  {"abXYZ", "a?c", -1},
        {"xyzbc", "?bc", 0}, {"abxd", "a?cd", -1}, {"ab", "*?", 0},  {"", "*?", -1},
        {"ac", "a*?c", -1}, {"abc", "a*?c", 0}, {"ab", "a??", -1},   {"abc", "a??", 0},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(Stripat, StarSegmentsAreSearchedCaseInsensitively) {
    const MatchCase cases[] = {
        {"Report Final.TXT", "report*.txt", 0}, {"Report Final.TXT.bak", "report*.txt", -1},
        {"abab", "*ab", 0},   {"aXbXc", "a*b*c", 0},  {"abc", "a**c", 0},
        {"abcbc", "*bc*bc", 0}, {"abcb", "*bc*bc", -1}, {"bcbc", "*bcbc", 0},
        // The leftmost occurrence is taken when a wildcard follows.
        {"xaayaa", "*aa*aa", 0}, {"aaa", "*aa*a", 0}, {"aa", "*aa*a", -1},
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

TEST(Stripat, FollowsTheLocale) {
    {
        support::LocaleScope scope(support::latin9);
        ASSERT_TRUE(scope.ok());
        EXPECT_EQ(stripat("\xBE\xC9T\xC9", "\xFF*\xE9"), 0);
        EXPECT_EQ(stripat("\xBE\xC9T\xC9", "\xFF?t\xE9"), 0);
    }
    {
        support::LocaleScope scope(support::turkish);
        ASSERT_TRUE(scope.ok());
        EXPECT_EQ(stripat("I", "i"), -1);
        EXPECT_EQ(stripat("\xDD", "i"), 0);
    }
    support::LocaleScope scope("C");
    EXPECT_EQ(stripat("\xBE", "\xFF"), -1);
}

// Random small texts and patterns over case pairs, a high byte, whitespace
// and both wildcards, with random bounds: the library against the literal
// matcher.
TEST(Stripat, AgreesWithTheLiteralMatcher) {
    static const char alphabet[] = "aAbB \t*?*?\xE9\xC9";
    std::mt19937 rng(20261222);
    auto pick = [&](size_t max) {
        std::string s(std::uniform_int_distribution<size_t>(0, max)(rng), ' ');
        for (char &c : s)
            c = alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 2)(rng)];
        return s;
    };
    for (const char *name : {"C", support::latin9}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok());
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
            const size_t bound = i % 10 == 0
                                     ? SIZE_MAX
                                     : std::uniform_int_distribution<size_t>(0, pattern.size() + 1)(rng);
            ASSERT_EQ(stripatn(text.c_str(), pattern.c_str(), bound),
                      reference::stripat_r(text.c_str(), pattern.c_str(), bound, 1))
                << name << " text '" << text << "' pattern '" << pattern << "' bound " << bound;
        }
    }
}

TEST(Stripatn, ReadsNoPatternBytePastItsBound) {
    support::GuardedPage text_page, pattern_page;
    const MatchCase cases[] = {
        {"abc", "abc", 0},     {"abc", "a*c", 0},  {"abcd", "a*c", -1}, {"ab", "a?", 0},
        {"ab", "a ", -1},      {"a ", "a ", 0},    {"xbc", "*bc", 0},   {"xbcx", "*bc*", 0},
        {"ab", "*", 0},        {"", "?", -1},      {"aXbXc", "a*b*c", 0},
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

TEST(Stripat, RunsAtTheDepthLimitOnASmallStack) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 32 * 1024), 0);
    pthread_t thread;
    int ok = 0;
    ASSERT_EQ(pthread_create(&thread, &attr, match_at_the_depth_limit, &ok), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(ok, 1);
}

}  // namespace
