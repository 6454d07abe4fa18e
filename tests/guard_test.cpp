// SPDX-License-Identifier: MIT
// Every function that reads a string or a bounded pattern, with its
// terminator (or the pattern's last byte) 0 to 64 bytes before an
// inaccessible page and junk in between: a read past the end either faults
// or shows in the result.  Lengths reach past the plain loops into the
// vector scans, in every locale: which vector path a scan takes depends on the
// locale's tables (how many bytes share a capital, which are whitespace).
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/guard.hpp"
#include "support/append.hpp"
#include "support/library.hpp"
#include "support/every_locale.hpp"
#include "support/locales.hpp"
#include "support/reference.hpp"

// The formats are copies placed against the guard, so not literals.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Each test of these once per test locale.
class GuardInLocale : public support::EveryLocale {};

constexpr size_t max_pad = 64;
const size_t lengths[] = {0, 1, 2, 3, 7, 15, 16, 17, 31, 63, 64, 65, 66, 100, 127, 128, 129, 200, 333};

// Mostly 'a', with a space and a 'Q' near the end, so that searches run long.
std::string text_of(size_t len) {
    std::string s(len, 'a');
    if (len > 2)
        s[len - 2] = ' ';
    if (len > 1)
        s[len - 1] = 'Q';
    return s;
}

TEST_P(GuardInLocale, Search) {
    support::GuardedPage a, b;
    const char *const name = locale();
    for (size_t len : lengths)
        for (size_t pad = 0; pad <= max_pad; ++pad) {
            const std::string s = text_of(len);
            const char *h = a.place(s.c_str(), pad);
            ASSERT_EQ(strichr(h, 'q'), reference::strichr(h, 'q')) << name << " " << len << "+" << pad;
            ASSERT_EQ(strichr(h, 'z'), nullptr);
            const char *needle = b.place("aQ", pad);
            ASSERT_EQ(stristrn(h, needle, 3), reference::stristrn(h, needle, 3))
                << name << " " << len << "+" << pad;
            ASSERT_EQ(stristrn(h, needle, 2), reference::stristrn(h, needle, 2))
                << name << " " << len << "+" << pad;
        }
}

// Strings long enough for the scans that go on in 64-byte blocks, four at a
// time from a 256-byte boundary (with AVX-512), in 32-byte blocks from a
// 128-byte one (with AVX2) or in groups of 64 bytes, with the terminator at
// every place of such a group.
TEST(Guard, LongScansEndAnywhereInTheirBlocks) {
    support::GuardedPage a, b;
    const std::string long_needle = std::string(15, 'a') + " Q";  // the last 17 bytes
    // Filtered on a byte far into the needle, and handed to the linear scan.
    const std::string far_needle = std::string(40, 'a') + " Q", linear_needle = std::string(300, 'a') + " Q";
    for (size_t len : {300, 319, 320, 383, 384, 447, 511, 512, 640, 767, 1000, 2047}) {
        const std::string s = text_of(len);
        std::string blanks(len, ' ');
        for (size_t i = 0; i < len; i += 5)
            blanks[i] = '\t';
        for (size_t pad = 0; pad < 256; ++pad) {
            const char *h = a.place(s.c_str(), pad);
            ASSERT_EQ(strichr(h, 'q'), h + len - 1) << len << "+" << pad;
            ASSERT_EQ(strichr(h, 'z'), nullptr) << len << "+" << pad;
            ASSERT_EQ(strspace(h), h + len - 2) << len << "+" << pad;
            for (const char *needle :
                 {" q", "A Q", long_needle.c_str(), far_needle.c_str(), linear_needle.c_str()}) {
                const char *nd = b.place(needle, pad);
                const size_t m = strlen(needle);
                for (size_t n : {m, m + 1})
                    ASSERT_EQ(stristrn(h, nd, n), m <= len ? h + len - m : nullptr)
                        << len << "+" << pad << " " << m;
            }
            const char *w = a.place(blanks.c_str(), pad);
            for (const char *stop : {static_cast<const char *>(nullptr), "\n", "\r\n\v\f"})
                ASSERT_EQ(_skipspace(w, stop), w + len) << len << "+" << pad;
        }
    }
}

// Candidates past the first loop compared with the needle up to the guard,
// a block at a time where both strings have a block left in their page:
// the needle's last bytes against the haystack's, in the other case or
// with one more byte, compared over n bytes up to past both terminators,
// with the terminator of each at every place of a block before its guard
// (the two pads apart, and other bytes after each terminator, so that a
// lane read past either shows).
TEST_P(GuardInLocale, CandidatesAreComparedUpToTheGuard) {
    support::GuardedPage a, b;
    const std::string tail = "The Quick Brown Fox Jumps Over the Lazy Dog.";
    const char *const name = locale();
    auto ended = [](const std::string &s, char after) { return s + '\0' + std::string(8, after); };
    for (size_t len : {100, 129, 200})
        for (size_t pad = 0; pad <= 40; ++pad)
            for (size_t m : {15, 16, 17, 31, 32, 33, 44}) {
                const std::string s = std::string(len - tail.size(), 'a') + tail;
                std::string cut = s.substr(len - m), flipped = cut, longer = cut + "x";
                for (char &c : flipped)
                    c = static_cast<char>(isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c);
                const std::string hay = ended(s, '#');
                const char *h = a.place_bytes(hay.data(), hay.size(), 40 - pad);
                for (const std::string &needle : {cut, flipped, longer}) {
                    const std::string bytes = ended(needle, '%');
                    const char *nd = b.place_bytes(bytes.data(), bytes.size(), pad);
                    for (size_t n : {needle.size(), needle.size() + 1, needle.size() + 30})
                        ASSERT_EQ(stristrn(h, nd, n), reference::stristrn(h, nd, n))
                            << name << " " << len << "+" << pad << " " << needle << " " << n;
                }
            }
}

// Candidates that fail only after hundreds of bytes, so that the linear
// scan takes over and meets the terminator by the guard: the byte its right
// part starts with is looked for a block at a time up to the last proven
// byte, and its halves are compared in blocks up to the haystack's last.
// Absent, and last as written and in capitals, in the usual tables.
TEST_P(GuardInLocale, LinearScanEndsAnywhereInItsBlocks) {
    support::GuardedPage a, b;
    auto periodic = [](size_t n) {
        std::string s;
        while (s.size() < n)
            s += "abcabcabd";
        s.resize(n);
        return s;
    };
    const std::string needles[] = {periodic(255) + "e" + periodic(251), periodic(511) + "e"};
    const char *const name = locale();
    for (size_t len : {1500, 2047, 3000, 4000})
        for (size_t pad = 0; pad <= max_pad; ++pad)
            for (const std::string &needle : needles) {
                const size_t m = needle.size();
                std::string upper = needle;
                for (char &c : upper)
                    c = static_cast<char>(c - 'a' + 'A');
                const char *nd = b.place(needle.c_str(), pad);
                const char *h = a.place(periodic(len).c_str(), pad);
                ASSERT_EQ(stristrn(h, nd, m), reference::stristrn(h, nd, m))
                    << name << " " << len << "+" << pad << " " << m;
                for (const std::string &last : {needle, upper}) {
                    h = a.place((periodic(len - m) + last).c_str(), pad);
                    ASSERT_EQ(stristrn(h, nd, m), reference::stristrn(h, nd, m))
                        << name << " " << len << "+" << pad << " " << m;
                }
            }
}

TEST_P(GuardInLocale, Match) {
    support::GuardedPage a, b;
    const char *const patterns[] = {"*", "a*q", "*a q", "?*?", "a?a*", "*a*a*a*a*Q", "a a*"};
    const char *const name = locale();
    for (size_t len : lengths)
        for (size_t pad = 0; pad <= max_pad; ++pad)
            for (const char *pat : patterns) {
                const std::string s = text_of(len);
                const char *t = a.place(s.c_str(), pad);
                const int want = reference::stripat_r(s.c_str(), pat, strlen(pat), 1);
                ASSERT_EQ(stripat(t, b.place(pat, pad)), want) << name << " " << len << "+" << pad << " " << pat;
                // Unterminated: the pattern's last byte is the last readable one.
                const char *p = b.place_bytes(pat, strlen(pat), pad);
                ASSERT_EQ(stripatn(t, p, strlen(pat)), want) << name << " " << len << "+" << pad << " " << pat;
            }
}

TEST_P(GuardInLocale, Whitespace) {
    support::GuardedPage a, b;
    const char *const name = locale();
    for (size_t len : lengths)
        for (size_t pad = 0; pad <= max_pad; ++pad) {
            std::string blanks(len, ' ');
            for (size_t i = 0; i < len; i += 5)
                blanks[i] = '\t';
            const char *s = a.place(blanks.c_str(), pad);
            // Not every test locale calls the tab whitespace.
            const char *end = reference::skipspace(s, nullptr);
            ASSERT_EQ(_skipspace(s, nullptr), end) << name << " " << len << "+" << pad;
            ASSERT_EQ(_skipspace(s, b.place("\n", pad)), end) << name << " " << len << "+" << pad;
            ASSERT_EQ(strspace(a.place(std::string(len, 'w').c_str(), pad)), nullptr);
            char *line = a.place(blanks.c_str(), pad);
            std::string trimmed = blanks;
            char *want = reference::chopspace(&trimmed[0]);
            ASSERT_EQ(chopspace(line) - line, want - trimmed.c_str()) << name << " " << len << "+" << pad;
            ASSERT_STREQ(line, trimmed.c_str()) << name << " " << len << "+" << pad;
            const std::string word = text_of(len);
            ASSERT_EQ(strspace(a.place(word.c_str(), pad)), reference::strspace(a.place(word.c_str(), pad)));
        }
}

// Tables that map the terminator, from the hand-written test locales.  Each
// text ends at its terminator, followed by the bytes a scan that took the
// terminator for whitespace or for a needle's byte would go on into, which
// end at the guard; or by none, the terminator the last readable byte.
TEST(Guard, TablesThatMapTheTerminatorEndEveryScanAtIt) {
    support::GuardedPage a, b;
    auto place = [&](const std::string &text, const char *after) {
        std::string bytes = text;
        bytes += '\0';
        bytes += after;
        return a.place_bytes(bytes.data(), bytes.size());
    };
    for (const char *after : {"", " \nz", "\xA0 ", "\0b", " b"}) {
        {
            support::LocaleScope scope(support::nul_space);
            ASSERT_TRUE(scope.ok()) << scope.why();
            char *s = place("   ", after);
            EXPECT_EQ(chopspace(s), s) << after;
            EXPECT_EQ(s[0], '\0');
            const char *run = place("  ", after);
            EXPECT_EQ(_skipspace(run, nullptr), run + 2) << after;
            EXPECT_EQ(stripat(place("\f\f", after), b.place("\f*")), 0) << after;
            EXPECT_EQ(stripat(place("a ", after), b.place("a ?")), -1) << after;
            EXPECT_EQ(stripat(place("a ", after), b.place("a *b")), -1) << after;
            EXPECT_EQ(stripat(place("a ", after), b.place("a *")), 0) << after;
        }
        {
            support::LocaleScope scope(support::nul_nbsp_space);
            ASSERT_TRUE(scope.ok()) << scope.why();
            const char *s = place("", after);
            EXPECT_EQ(_skipspace(s, nullptr), s) << after;
            EXPECT_EQ(strspace(place("ab", after)), nullptr) << after;
            char *line = place(" \xA0", after);
            EXPECT_EQ(chopspace(line), line) << after;
        }
    }
    // A needle byte that lowers as the terminator does agrees with the text's
    // end, on the plain loop's reach and past it, as strncasecmp() says.
    struct {
        const char *locale, *needle;
    } ends[] = {{support::nul_case, "aa"}, {support::nul_case, "aA"}, {support::x_lower_nul, "aX"}};
    for (const auto &e : ends) {
        support::LocaleScope scope(e.locale);
        ASSERT_TRUE(scope.ok()) << scope.why();
        for (size_t len : {0, 1, 15, 63, 67, 100, 300, 1000, 3000}) {
            const char *h = a.place((std::string(len, 'b') + "a").c_str());
            EXPECT_EQ(stristrn(h, b.place(e.needle), 2), h + len) << e.locale << " " << e.needle << " " << len;
            EXPECT_EQ(stristrn(h, b.place(e.needle), 5), h + len) << e.locale << " " << e.needle << " " << len;
            // Within the text, the run of a star segment must lie whole.
            EXPECT_EQ(stripat(h, b.place((std::string("*") + e.needle + "*").c_str())), -1) << e.locale << len;
            EXPECT_EQ(stripat(h, b.place((std::string("*") + e.needle).c_str())), -1) << e.locale << len;
        }
    }
    // strichr() finds nothing for the byte 0 whatever has its capital.
    support::LocaleScope scope(support::nul_case);
    ASSERT_TRUE(scope.ok()) << scope.why();
    for (size_t len : {0, 3, 63, 64, 100, 1000}) {
        const char *s = a.place((std::string(len, 'x') + "A").c_str());
        EXPECT_EQ(strichr(s, 0), nullptr) << len;
        EXPECT_EQ(strichr(s, 'A'), s + len) << len;
        EXPECT_EQ(strichr(s, 256), nullptr) << len;
    }
}

// The terminator at each lane of an aligned block, with bytes after it in
// that block and the next that every scan would take for an answer: no
// scan may count a lane past the terminator, the first lane of its block
// included, where the mask of the lanes before it is empty.  The string
// starts on a 64-byte boundary and is long enough for the vector scans;
// 128 lengths cover each lane of the 16-, 32- and 64-byte blocks twice, and
// 256 more past the search's first 512 bytes, where it takes its widest
// blocks, every place of a 256-byte group.
TEST_P(GuardInLocale, NoScanTakesALaneAfterTheTerminator) {
    const char *const name = locale();
    // Answers for every search below: a case pair, a Latin-9 pair that the
    // scans for a set of bytes take, whitespace of both kinds.
    static const char after[] = "\xE9"
                                "bqz \t\xC9"
                                "B Qz\n\xE9 b";
    alignas(64) static char buf[1024];
    for (size_t len = 256; len < 832; len = len == 383 ? 576 : len + 1) {
        for (const char fill : {'x', ' '}) {
            memset(buf, fill, len);
            buf[len] = '\0';
            for (size_t i = len + 1; i < sizeof buf - 1; ++i)
                buf[i] = after[(i - len - 1) % (sizeof after - 1)];
            buf[sizeof buf - 1] = '\0';
            const char *s = buf;
            for (const int c : {int{'q'}, int{'B'}, 0xE9, int{' '}})
                ASSERT_EQ(strichr(s, c), reference::strichr(s, c)) << name << " " << len << " " << fill << c;
            for (const char *needle : {"\xE9"
                                       "b",
                                       "qz", "bq", "z \t",
                                       "\xE9"
                                       "bqz \t",
                                       " Q"})
                for (size_t n : {size_t{2}, strlen(needle), strlen(needle) + 1})
                    ASSERT_EQ(stristrn(s, needle, n), reference::stristrn(s, needle, n))
                        << name << " " << len << " '" << fill << "' " << needle << " " << n;
            ASSERT_EQ(strspace(s), reference::strspace(s)) << name << " " << len << " '" << fill << "'";
            for (const char *stop : {static_cast<const char *>(nullptr), "\n", "\t\n", "b"})
                ASSERT_EQ(_skipspace(s, stop), reference::skipspace(s, stop))
                    << name << " " << len << " '" << fill << "'";
            for (const char *pat : {"*\xE9"
                                    "b*",
                                    "*qz", "x*b*", "*q*", " *b", "*\xE9 b"})
                ASSERT_EQ(stripat(s, pat), reference::stripat_r(s, pat, strlen(pat), 1))
                    << name << " " << len << " '" << fill << "' " << pat;
            std::string want(s);
            const char *kept = reference::chopspace(&want[0]);
            char *got = chopspace(buf);
            ASSERT_EQ(got - buf, kept - want.c_str()) << name << " " << len << " '" << fill << "'";
            ASSERT_STREQ(buf, want.c_str()) << name << " " << len << " '" << fill << "'";
        }
    }
}

// The test builds of the library count the aligned blocks their vector
// scans read: where a build has vector paths (SSE2, ASIMD), every function
// with a vector scan takes it on a long string; where it has none, or always
// takes its plain loops, no call reads a block.  The library as shipped has
// no counter, and the test has nothing to check there.
TEST_P(GuardInLocale, LongScansTakeTheVectorPathsWhereTheBuildHasThem) {
    void *lib = dlopen("libtovan.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto *paths = static_cast<const int *>(dlsym(lib, "tovan_test_vector_paths"));
    const auto *blocks = static_cast<const unsigned long *>(dlsym(lib, "tovan_test_blocks_read"));
    if (!paths || !blocks)
        GTEST_SKIP() << "this build of the library counts no blocks";
    const bool vectors = *paths && !support::under_valgrind();
    support::GuardedPage a;
    const std::string text = text_of(1000), blanks(1000, ' ');
    std::string lines = "\n" + blanks;
    struct Case {
        const char *what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"strichr", [&] { strichr(a.place(text.c_str()), 'q'); }},
        {"stristrn", [&] { stristrn(a.place(text.c_str()), "a q", 3); }},
        {"stristrn, 2 bytes", [&] { stristrn(a.place(text.c_str()), "aq", 2); }},
        {"stripat", [&] { stripat(a.place(text.c_str()), "*a Q*"); }},
        {"strspace", [&] { strspace(a.place(text.c_str())); }},
        {"_skipspace", [&] { _skipspace(a.place(blanks.c_str()), nullptr); }},
        {"_skipspace, stops", [&] { _skipspace(a.place(blanks.c_str()), "\t\v"); }},
        {"_skipspace, stops outside", [&] { _skipspace(a.place(blanks.c_str()), "x"); }},
        {"chopspace", [&] { chopspace(a.place((blanks + "x").c_str())); }},
    };
    const char *const name = locale();
    for (const Case &c : cases) {
        const unsigned long before = *blocks;
        c.call();
        // In the C locale every one of them takes a vector path; in the
        // others some take the plain loops, by their tables.
        if (!strcmp(name, "C")) {
            EXPECT_EQ(*blocks > before, vectors) << c.what;
        } else if (!vectors) {
            EXPECT_EQ(*blocks, before) << name << " " << c.what;
        }
    }
}

// The format string, the buffer (terminated or not) and the text all end at
// the guard.
TEST(Guard, Formatting) {
    support::GuardedPage a, b;
    const auto lib_asprintf = support::library_asprintf();
    for (size_t len : lengths)
        for (size_t pad = 0; pad <= max_pad; ++pad) {
            const std::string text = text_of(len);
            const char *fmt = b.place("%s", pad);
            size_t total = 0;

            // "ab" with room for the text, the buffer reaching the guard.
            std::string bytes = "ab";
            bytes.append(len + 1 + pad, '\0');
            char *buf = a.place_bytes(bytes.data(), bytes.size());
            ASSERT_EQ(support::append(buf, bytes.size(), &total, fmt, text.c_str()), static_cast<int>(len));
            ASSERT_EQ(std::string(buf), "ab" + text);
            ASSERT_EQ(total, 2 + len);

            // No terminator anywhere in the buffer: cut at its last byte.
            const std::string full(len + 1, 'x');
            buf = a.place_bytes(full.data(), full.size(), pad);
            ASSERT_EQ(support::append(buf, full.size(), &total, fmt, "yz"), 0);
            ASSERT_EQ(std::string(buf), std::string(len, 'x'));
            ASSERT_EQ(total, len + 2);

            // Exactly the room the text needs.
            buf = a.place_bytes(full.data(), full.size());
            ASSERT_EQ(strprintf(buf, full.size(), &total, fmt, text.c_str()), static_cast<int>(len));
            ASSERT_EQ(std::string(buf), text);

            char *out = nullptr;
            ASSERT_EQ(lib_asprintf(&out, fmt, text.c_str()), static_cast<int>(len));
            ASSERT_STREQ(out, text.c_str());
            free(out);
        }
}

TOVAN_IN_EVERY_LOCALE(GuardInLocale);

}  // namespace
