// SPDX-License-Identifier: MIT
#include <ctype.h>
#include <string.h>

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/every_locale.hpp"
#include "support/locales.hpp"
#include "support/offset.hpp"
#include "support/reference.hpp"
#include "support/text.hpp"

namespace {

// Each test of these once per test locale.
class WhitespaceInLocale : public support::EveryLocale {};
class SkipspaceInLocale : public support::EveryLocale {};

using support::offset;

TEST(Skipspace, SkipsWhitespaceUpToTheStopSet) {
    struct {
        const char *s;
        const char *stop;
        long want;
    } cases[] = {
        {"  a", nullptr, 2}, {" \t\na", nullptr, 3}, {"\v\f a", nullptr, 3}, {" \r\n a", "\r\n", 1},
        {"   ", nullptr, 3}, {"a ", nullptr, 0},     {"  a", "xyz", 2},      {"  a", "", 2},
        {"", nullptr, 0},    {"", "\r\n", 0},        {" \t a", "\t", 1},     {"\r\r", "\n", 2},
    };
    for (const auto &t : cases)
        EXPECT_EQ(offset(t.s, _skipspace(t.s, t.stop)), t.want) << "'" << t.s << "'";
    EXPECT_EQ(_skipspace(nullptr, nullptr), nullptr);
    EXPECT_EQ(_skipspace(nullptr, " "), nullptr);
}

// Stop sets with bytes from every quarter of 0-255, in locales whose
// whitespace reaches there too, and in C, where such bytes change nothing:
// the set of bytes to skip is a 256-bit map, and each of its words counts.
// Each string as it is and after 70 more bytes of `pad`, past the plain head.
TEST(Skipspace, StopSetsReachEveryByteValue) {
    static const char quarters[] = " `\x7F\x85\xA0\xD7\xF7\tx";  // quarter_spaces' whitespace, then 'x'
    struct {
        const char *locale;
        const char *s;
        const char *stop;
        long want;
        char pad;
    } cases[] = {
        // In C these bytes are not whitespace, but their low six bits are
        // those of the space, the tab and the carriage return.
        {"C", " \t\n\v\f\r x", "I`\xA0\xE0\xCD\x89J", 7, ' '},
        {"C", " \t\r x", "\xA0\r", 2, ' '},
        {support::latin9, " \xA0 x", nullptr, 1, ' '},
        {support::nbsp_space, " \xA0\t\xA0x", nullptr, 4, ' '},
        {support::nbsp_space, " \xA0\t\xA0x", "\xA0", 1, ' '},
        {support::nbsp_space, " \t\xA0 x", "`\xE0 ", 0, '\t'},
        {support::nbsp_space, "\t\xA0\v x", "\xE0`I", 4, ' '},
        {support::quarter_spaces, quarters, nullptr, 8, ' '},
        {support::quarter_spaces, quarters, "\t", 7, ' '},
        {support::quarter_spaces, quarters, "`", 1, ' '},
        {support::quarter_spaces, quarters, "\x7F", 2, ' '},
        {support::quarter_spaces, quarters, "\x85", 3, ' '},
        {support::quarter_spaces, quarters, "\xA0", 4, ' '},
        {support::quarter_spaces, quarters, "\xD7", 5, ' '},
        {support::quarter_spaces, quarters, "\xF7", 6, ' '},
        {support::quarter_spaces, quarters, "\xF7\x7F", 2, ' '},
        {support::quarter_spaces, quarters, "\xC9\x89\xE0x", 8, ' '},
        {support::quarter_spaces, " \n", nullptr, 1, ' '},
        {support::quarter_spaces, "\t\r", "\r", 1, ' '},
        {support::many_spaces, " \x80\x81\x82\x83\x84\x85\xA0\t\v\f\r\nx", nullptr, 13, ' '},
        {support::many_spaces, " \x80\x81\x82\x83\x84\x85\xA0\t\v\f\r\nx", "\x85", 6, ' '},
        {support::many_spaces, " \x80\x81\x82\x83\x84\x85\xA0\t\v\f\r\nx", "\n\xA0", 7, ' '},
        {support::odd_case, " \t\v x", nullptr, 2, ' '},
        {support::odd_case, " \t\f\r\n x", "\v", 6, ' '},
    };
    for (const auto &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        EXPECT_EQ(offset(t.s, _skipspace(t.s, t.stop)), t.want) << t.locale << " '" << t.s << "'";
        const std::string s = std::string(70, t.pad) + t.s;
        EXPECT_EQ(offset(s.c_str(), _skipspace(s.c_str(), t.stop)), t.want + 70)
            << t.locale << " 70 + '" << t.s << "'";
    }
}

TEST(Chopspace, TrimsTheEndAndSkipsTheStartUpToALineBreak) {
    struct {
        const char *s;
        const char *buffer_after;
        long want;
    } cases[] = {
        {"  abc  ", "  abc", 2}, {" \r\n abc \r\n", " \r\n abc", 1},
        {"   ", "", 0},          {"", "", 0},
        {"\nabc", "\nabc", 0},   {"abc", "abc", 0},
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

// Every byte, in every locale, is whitespace exactly when isspace() says so:
// alone, and in runs of 70, past the plain head.
TEST_P(WhitespaceInLocale, FollowsIsspaceForEveryByte) {
    const char *const name = locale();
    for (int c = 1; c < 256; ++c) {
        const char b = static_cast<char>(c);
        const bool space = isspace(c) != 0;
        const char one[] = {b, 'x', '\0'};
        EXPECT_EQ(strspace(one) == one, space) << name << " " << c;
        EXPECT_EQ(_skipspace(one, nullptr) == one + 1, space) << name << " " << c;
        char buf[] = {'x', b, '\0'};
        chopspace(buf);
        EXPECT_EQ(buf[1] == '\0', space) << name << " " << c;

        const std::string run = std::string(70, b) + "x", word = std::string(70, 'x') + b + "x";
        EXPECT_EQ(offset(run.c_str(), _skipspace(run.c_str(), nullptr)), space ? 70 : 0) << name << " " << c;
        EXPECT_EQ(offset(run.c_str(), _skipspace(run.c_str(), "")), space ? 70 : 0) << name << " " << c;
        EXPECT_EQ(offset(word.c_str(), strspace(word.c_str())), space ? 70 : -1) << name << " " << c;
        std::string line = "x" + std::string(70, b);
        chopspace(&line[0]);
        EXPECT_EQ(strlen(line.c_str()), space ? 1u : 71u) << name << " " << c;
    }
}

// Runs that mix the C locale's six, short and long, as each table has them:
// where the six are not all whitespace, or others are besides, a check of
// their class entries that reads the wrong ones would skip them all.
TEST_P(WhitespaceInLocale, MixedRunsOfTheCSixAreWhatTheTablesSay) {
    const char *const name = locale();
    for (const char *unit : {"\t \t", " \t\n\v\f\r", "\n\v\f\r\x0E!$", "\t(\n( "})
        for (size_t times : {1, 2, 30, 100}) {
            const std::string run = support::repeat(unit, times) + "x";
            const char *r = run.c_str();
            ASSERT_EQ(_skipspace(r, nullptr), reference::skipspace(r, nullptr)) << name << " " << times;
            ASSERT_EQ(_skipspace(r, "\r\n"), reference::skipspace(r, "\r\n")) << name << " " << times;
            ASSERT_EQ(strspace(r), reference::strspace(r)) << name << " " << times;
            std::string got = "x" + run.substr(0, run.size() - 1), want = got;
            ASSERT_EQ(chopspace(&got[0]) - got.c_str(), reference::chopspace(&want[0]) - want.c_str()) << name;
            ASSERT_STREQ(got.c_str(), want.c_str()) << name << " " << times;
        }
}

// The shapes above by name, short and as they are found far into a string.
TEST(Skipspace, ClassesBesideTheCSixAreNotTakenForThem) {
    struct {
        const char *locale, *s;
        long want;
    } cases[] = {
        {support::shifted_space, "\t \t", 0},
        {support::shifted_space, "\n\v\f\r\x0E!$\t", 7},
        {support::paren_space, " ( ", 0},
        {support::paren_space, "\t(\n( ", 4},
    };
    for (const auto &t : cases) {
        support::LocaleScope scope(t.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        for (size_t times : {1, 50}) {
            const std::string s = support::repeat(t.s, times);
            const long want = t.want < static_cast<long>(strlen(t.s)) ? t.want : static_cast<long>(s.size());
            EXPECT_EQ(offset(s.c_str(), _skipspace(s.c_str(), nullptr)), want)
                << t.locale << " '" << t.s << "' x" << times;
        }
    }
}

// Long runs, long enough for the vector paths, against plain loops.
TEST_P(WhitespaceInLocale, LongRunsAgreeWithThePlainLoops) {
    // Whitespace somewhere: the C six, and bytes from every quarter that
    // the hand-written locales add.
    static const char spaces[] = " \t\n\v\f\r\xA0\x85\x80`\x7F\xD7\xF7\x1F";
    static const char others[] = "ax\xA0\x85\xFF.";
    // Stop sets of every size among the six (one or two, which the scan
    // tests for; three to five, where it tests for the bytes left; all six),
    // with the space among them or not.
    static const char *const stops[] = {nullptr, "",         "\r\n",   "\t",         " x",         "\v\f\r\n\t ",
                                        "\xA0",  "\x85\xF7", "`\x7F",  "I`\xA0\xE0", "\xD7\x80 ",  "\x1F\r",
                                        "\n",    "\n\f",     "\v\n\f", "\r\n\f\v ",  "\t\n\v\f\r", "\t\r "};
    const size_t n_spaces = sizeof spaces - 1, n_stops = sizeof stops / sizeof stops[0];
    std::mt19937 rng(2);
    const char *const name = locale();
    for (int trial = 0; trial < 3000; ++trial) {
        const size_t len = trial % 50 == 0 ? rng() % 5000 : rng() % 300;
        const bool blank = rng() % 2;
        std::string s(len, blank ? spaces[rng() % n_spaces] : others[rng() % 2]);
        for (size_t k = rng() % 3; k; --k)
            if (len)
                s[rng() % len] = rng() % 2 ? spaces[rng() % n_spaces] : others[rng() % 6];
        const char *at = s.c_str() + (len ? rng() % (len + 1) : 0);
        const char *stop = stops[rng() % n_stops];
        ASSERT_EQ(_skipspace(at, stop), reference::skipspace(at, stop)) << name << " len " << len;
        ASSERT_EQ(strspace(at), reference::strspace(at)) << name << " len " << len;
        std::string copy(at), want(at);
        const long want_at = reference::chopspace(&want[0]) - want.c_str();
        const long got_at = chopspace(&copy[0]) - copy.c_str();
        ASSERT_EQ(strcmp(copy.c_str(), want.c_str()), 0) << name << " len " << len;
        ASSERT_EQ(got_at, want_at);
    }
}

// A stop set among the six ends a run that has gone on for kilobytes, past
// the point where a scan takes wider blocks, wherever the stop lies in them.
TEST_P(SkipspaceInLocale, StopsEndLongRuns) {
    static const char *const stops[] = {"\n", "\r\n", "\v\f\r", "\t\n\v\f\r", " ", "\t "};
    const char *const name = locale();
    for (const char *stop : stops) {
        std::string run;
        for (const char *c = " \t\n\v\f\r"; *c; ++c)
            if (!strchr(stop, *c))
                run += *c;
        std::string s(4200, ' ');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = run[i % run.size()];
        for (size_t at = 250; at < s.size(); at += 61) {
            std::string t = s;
            t[at] = stop[at % strlen(stop)];
            ASSERT_EQ(_skipspace(t.c_str(), stop), reference::skipspace(t.c_str(), stop))
                << name << " stop set of " << strlen(stop) << ", stop at " << at;
        }
    }
}

// The first blocks and groups a long scan reads, and past them the first
// wide blocks (from a few hundred bytes in), at four alignments: at every
// position, each of the six and each byte beside them (0x08, 0x0E, 0x1F,
// 0x21) is taken for what it is, in a run of the six and in a word.
TEST(Whitespace, EachOfTheSixAndTheirNeighboursAtEveryPositionOfTheWideBlocks) {
    static const char six[] = " \t\n\v\f\r", bytes[] = " \t\n\v\f\r\x08\x0E\x1F\x21";
    constexpr size_t len = 1000, window = 900;
    alignas(128) static char runs[len + 256], words[len + 256];
    for (const char *name : {"C", support::nbsp_space}) {
        support::LocaleScope scope(name);
        ASSERT_TRUE(scope.ok()) << scope.why();
        for (size_t align : {0, 1, 31, 81}) {
            char *run = runs + align, *word = words + align;
            for (size_t i = 0; i < len; ++i)
                run[i] = six[i % 6];
            memset(word, 'x', len);
            run[len] = word[len] = '\0';
            for (size_t at = 0; at < window; ++at)
                for (const char *b = bytes; *b; ++b) {
                    const bool space = strchr(six, *b) != nullptr;
                    run[at] = word[at] = *b;
                    ASSERT_EQ(offset(run, _skipspace(run, nullptr)), static_cast<long>(space ? len : at))
                        << name << " +" << align << " byte " << int{*b} << " at " << at;
                    ASSERT_EQ(offset(word, strspace(word)), space ? static_cast<long>(at) : -1)
                        << name << " +" << align << " byte " << int{*b} << " at " << at;
                    run[at] = six[at % 6];
                    word[at] = 'x';
                }
        }
    }
}

// Every stop set among the six (one or two stops, which the scan tests for;
// three or more, where it tests for the bytes left), a stop at every position
// of the same blocks in a run of the others.
TEST(Skipspace, EveryStopSetAmongTheSixAtEveryPositionOfTheWideBlocks) {
    static const char six[] = " \t\n\v\f\r";
    constexpr size_t len = 1000, window = 900;
    alignas(128) static char buf[len + 256];
    for (unsigned set = 1; set < 63; ++set) {
        std::string stop, run;
        for (unsigned i = 0; i < 6; ++i)
            (set >> i & 1 ? stop : run) += six[i];
        for (size_t align : {0, 17}) {
            char *s = buf + align;
            s[len] = '\0';
            for (size_t i = 0; i < len; ++i)
                s[i] = run[i % run.size()];
            for (size_t at = 0; at < window; ++at) {
                const char keep = s[at];
                s[at] = stop[at % stop.size()];
                ASSERT_EQ(offset(s, _skipspace(s, stop.c_str())), static_cast<long>(at))
                    << "stop set " << set << " +" << align << " stop at " << at;
                s[at] = keep;
            }
        }
    }
}

// The confirmations of the tables that the scans make once a string has gone
// on (the six alone are whitespace; no byte from 0x80 up is) stand for every
// byte met there, in every locale: each byte after hundreds of others.
TEST_P(WhitespaceInLocale, EveryByteHundredsOfBytesInIsWhatTheTablesSay) {
    const char *const name = locale();
    for (size_t len : {300, 700})
        for (int c = 1; c < 256; ++c) {
            const std::string run = std::string(len, ' ') + static_cast<char>(c) + "x";
            const std::string word = std::string(len, 'x') + static_cast<char>(c) + "x";
            ASSERT_EQ(_skipspace(run.c_str(), nullptr), reference::skipspace(run.c_str(), nullptr))
                << name << " " << len << " " << c;
            ASSERT_EQ(_skipspace(run.c_str(), "\n"), reference::skipspace(run.c_str(), "\n"))
                << name << " " << len << " " << c;
            ASSERT_EQ(strspace(word.c_str()), reference::strspace(word.c_str())) << name << " " << len << " " << c;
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

TOVAN_IN_EVERY_LOCALE(WhitespaceInLocale);
TOVAN_IN_EVERY_LOCALE(SkipspaceInLocale);

}  // namespace
