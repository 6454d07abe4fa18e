// SPDX-License-Identifier: MIT
// What tovan-filter learns from a pattern: the literal run it searches for
// to skip lines, whether holding that run is enough to fit, and how many
// runs follow wildcards (more than the matcher follows are refused).
#include <ctype.h>

#include <string>

#include <gtest/gtest.h>

#include "pattern.h"
#include "support/locales.hpp"

namespace {

struct Case {
    const char *pattern;
    const char *literal;  // nullptr: none
    size_t at;            // where the literal starts in the pattern
    bool contains_only;
    size_t star_segments;
};

std::string repeat(const std::string &s, size_t n) {
    std::string r;
    while (n-- > 0)
        r += s;
    return r;
}

void expect(const Case &c, const std::string &pattern) {
    const pattern_facts f = pattern_analyse(pattern.c_str());
    SCOPED_TRACE("pattern '" + pattern + "'");
    if (!c.literal) {
        EXPECT_EQ(f.literal, nullptr);
    } else {
        ASSERT_NE(f.literal, nullptr);
        EXPECT_EQ(std::string(f.literal, f.literal_length), c.literal);
        // A pointer into the pattern, the first of equally long runs.
        EXPECT_EQ(f.literal - pattern.c_str(), static_cast<ptrdiff_t>(c.at));
    }
    EXPECT_EQ(f.contains_only, c.contains_only);
    EXPECT_EQ(f.star_segments, c.star_segments);
}

TEST(PatternFacts, InTheCLocale) {
    const Case cases[] = {
        // No wildcard: the whole pattern is the head, one run.
        {"abc", "abc", 0, false, 0},
        {"", nullptr, 0, false, 0},
        {"   ", nullptr, 0, false, 0},
        // The head's whitespace fits any whitespace: its runs count apart.
        {"ab cde*fg", "cde", 3, false, 1},
        {"a b c", "a", 0, false, 0},
        {"report*.txt", "report", 0, false, 1},
        {"ab*xyz", "xyz", 3, false, 1},
        // Stars around one run: holding it is fitting.
        {"*abc*", "abc", 1, true, 1},
        {"**abc**", "abc", 2, true, 1},
        // After a wildcard whitespace is literal.
        {"* a b*", " a b", 1, true, 1},
        // The run must end the text, or start it, or a ? takes a byte.
        {"*abc", "abc", 1, false, 1},
        {"abc*", "abc", 0, false, 0},
        {"*abc*?", "abc", 1, false, 1},
        {"?abc*", "abc", 1, false, 1},
        {"*?abc*", "abc", 2, false, 1},
        {"*abc?*", "abc", 1, false, 1},
        {"*a?bc*", "bc", 3, false, 2},
        {"*ab*cd*", "ab", 1, false, 2},
        {"x*ab*abc", "abc", 5, false, 2},
        // Wildcards alone: nothing to search for.
        {"*", nullptr, 0, false, 0},
        {"?", nullptr, 0, false, 0},
        {"*?**?", nullptr, 0, false, 0},
    };
    support::LocaleScope scope("C");
    ASSERT_TRUE(scope.ok()) << scope.why();
    for (const Case &c : cases)
        expect(c, c.pattern);
}

// The runs after wildcards are counted up to and past the limit; the head's
// runs are not counted.
TEST(PatternFacts, CountsTheRunsAfterWildcards) {
    support::LocaleScope scope("C");
    ASSERT_TRUE(scope.ok()) << scope.why();
    EXPECT_EQ(pattern_max_star_segments, 14);
    for (size_t n = 13; n <= 16; ++n) {
        expect({"", "x", 1, n == 1, n}, repeat("*x", n));
        expect({"", "x", 1, false, n}, repeat("*x", n) + "*?");
        expect({"", "xy", 1, false, n}, repeat("*xy?", n));
        expect({"", "abcd", 0, false, n}, "abcd e" + repeat("*x", n));
    }
}

// A run of the head is compared by toupper(), but stristrn() finds what
// strncasecmp() takes for equal, which compares by tolower(): the head's run
// is only a literal to search for where every byte of equal upper case has
// an equal lower case too.  (Not strncasecmp() itself: a sanitizer's stands
// in for it, and folds ASCII alone.)
bool searchable_in_head(unsigned char c) {
    for (int b = 1; b < 256; ++b)
        if (toupper(b) == toupper(c) && tolower(b) != tolower(c))
            return false;
    return true;
}

TEST(PatternFacts, HeadRunsThatTheSearchCannotFind) {
    size_t unsearchable = 0;
    for (const char *locale : support::all_locales) {
        support::LocaleScope scope(locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        SCOPED_TRACE(locale);
        for (int c = 1; c < 256; ++c) {
            if (c == '*' || c == '?' || isspace(c))
                continue;
            const std::string run(3, static_cast<char>(c));
            const bool usable = searchable_in_head(static_cast<unsigned char>(c));
            unsearchable += !usable;
            // The head's run would win by length; the star segment is the
            // fallback, searched as the matcher searches it.
            if (usable)
                expect({"", run.c_str(), 0, false, 1}, run + "*xy");
            else
                expect({"", "xy", 4, false, 1}, run + "*xy");
            // After a wildcard any run is searched as it is.
            expect({"", run.c_str(), 1, true, 1}, "*" + run + "*");
        }
    }
    // The test locales hold such bytes, or this test would show nothing.
    EXPECT_GT(unsearchable, 0u);
}

}  // namespace
