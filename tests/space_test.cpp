// SPDX-License-Identifier: MIT
#include <ctype.h>
#include <string.h>

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/locales.hpp"
#include "support/offset.hpp"
#include "support/reference.hpp"

namespace {

using support::offset;

TEST(Skipspace, SkipsWhitespaceUpToTheStopSet) {
    struct {
        const char *s;
        const char *stop;
        long want;
    } cases[] = {
        {"  a", nullptr, 2},       {" \t\na", nullptr, 3},  {"\v\f a", nullptr, 3},
        {" \r\n a", "\r\n", 1},    {"   ", nullptr, 3},     {"a ", nullptr, 0},
        {"  a", "xyz", 2},         {"  a", "", 2},          {"", nullptr, 0},
        {"", "\r\n", 0},           {" \t a", "\t", 1},      {"\r\r", "\n", 2},
    };
    for (const auto &t : cases)
        EXPECT_EQ(offset(t.s, _skipspace(t.s, t.stop)), t.want) << "'" << t.s << "'";
    EXPECT_EQ(_skipspace(nullptr, nullptr), nullptr);
    EXPECT_EQ(_skipspace(nullptr, " "), nullptr);
}

TEST(Chopspace, TrimsTheEndAndSkipsTheStartUpToALineBreak) {
    struct {
        const char *s;
        const char *buffer_after;
        long want;
    } cases[] = {
        {"  abc  ", "  abc", 2},
        {" \r\n abc \r\n", " \r\n abc", 1},
        {"   ", "", 0},
        {"", "", 0},
        {"\nabc", "\nabc", 0},
        {"abc", "abc", 0},
        {"a b\t\v\f", "a b", 0},
    };
    for (const auto &t : cases) {
        char buf[32];
        strcpy(buf, t.s);
        EXPECT_EQ(offset(buf, chopspace(buf)), t.want) << "'" << t.s << "'";
        EXPECT_STREQ(buf, t.buffer_after) << "'" << t.s << "'";
    }
    EXPECT_EQ(chopspace(nullptr), nullptr);
}

TEST(Strspace, FindsTheFirstWhitespaceByte) {
    struct {
        const char *s;
        long want;
    } cases[] = {{"abc def", 3}, {"a\tb", 1}, {" abc", 0}, {"abc", -1}, {"", -1}, {"ab\r", 2}};
    for (const auto &t : cases)
        EXPECT_EQ(offset(t.s, strspace(t.s)), t.want) << "'" << t.s << "'";
    EXPECT_EQ(strspace(nullptr), nullptr);
}

// Every byte, in every locale, is whitespace exactly when isspace() says so.
TEST(Whitespace, FollowsIsspaceForEveryByteInEveryLocale) {
    for (const char *name : {"C", "C.UTF-8", support::latin9, support::turkish}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok());
        for (int c = 1; c < 256; ++c) {
            const bool space = isspace(c) != 0;
            const char one[] = {static_cast<char>(c), 'x', '\0'};
            EXPECT_EQ(strspace(one) == one, space) << name << " " << c;
            EXPECT_EQ(_skipspace(one, nullptr) == one + 1, space) << name << " " << c;
            char buf[] = {'x', static_cast<char>(c), '\0'};
            chopspace(buf);
            EXPECT_EQ(buf[1] == '\0', space) << name << " " << c;
        }
    }
}

// Long runs, long enough for the vector paths, against plain loops.
TEST(Whitespace, LongRunsAgreeWithThePlainLoopsInEveryLocale) {
    static const char spaces[] = " \t\n\v\f\r";
    static const char others[] = "ax\xA0\x85\xFF.";
    static const char *const stops[] = {nullptr, "", "\r\n", "\t", " x", "\v\f\r\n\t "};
    std::mt19937 rng(2);
    for (const char *name : {"C", "C.UTF-8", support::latin9, support::turkish}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok());
        for (int trial = 0; trial < 3000; ++trial) {
            const size_t len = trial % 50 == 0 ? rng() % 5000 : rng() % 300;
            const bool blank = rng() % 2;
            std::string s(len, blank ? spaces[rng() % 6] : others[rng() % 2]);
            for (size_t k = rng() % 3; k; --k)
                if (len)
                    s[rng() % len] = rng() % 2 ? spaces[rng() % 6] : others[rng() % 6];
            const char *at = s.c_str() + (len ? rng() % (len + 1) : 0);
            const char *stop = stops[rng() % 6];
            ASSERT_EQ(_skipspace(at, stop), reference::skipspace(at, stop)) << name << " len " << len;
            ASSERT_EQ(strspace(at), reference::strspace(at)) << name << " len " << len;
            std::string copy(at), want(at);
            const long want_at = reference::chopspace(&want[0]) - want.c_str();
            const long got_at = chopspace(&copy[0]) - copy.c_str();
            ASSERT_EQ(strcmp(copy.c_str(), want.c_str()), 0) << name << " len " << len;
            ASSERT_EQ(got_at, want_at);
        }
    }
}

TEST(Whitespace, ReadsNothingPastTheTerminator) {
    support::GuardedPage page;
    struct {
        const char *s;
        long space_at, skip_to;
        size_t chopped;
    } cases[] = {{"", -1, 0, 0}, {" ", 0, 1, 0}, {"abc", -1, 0, 3}, {"ab ", 2, 0, 2}, {" \t\r\n", 0, 4, 0}};
    for (const auto &t : cases) {
        char *at = page.place(t.s);
        EXPECT_EQ(offset(at, strspace(at)), t.space_at) << "'" << t.s << "'";
        EXPECT_EQ(offset(at, _skipspace(at, nullptr)), t.skip_to) << "'" << t.s << "'";
        EXPECT_EQ(chopspace(at), at);
        EXPECT_EQ(strlen(at), t.chopped);
    }
    // Runs long enough for the vector paths, the terminator at every offset.
    for (size_t len = 0; len <= 300; ++len) {
        const std::string run(len, ' '), word(len, 'w');
        ASSERT_EQ(_skipspace(page.place(run.c_str()), nullptr), page.place(run.c_str()) + len);
        ASSERT_EQ(_skipspace(page.place(run.c_str()), "\n"), page.place(run.c_str()) + len);
        ASSERT_EQ(strspace(page.place(word.c_str())), nullptr) << len;
    }
}

}  // namespace
