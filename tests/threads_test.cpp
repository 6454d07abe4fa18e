// SPDX-License-Identifier: MIT
// Many threads call every function at once, each under a locale of its own,
// and each checks its own locale's answers: nothing is shared between calls
// and the case and whitespace rules are the calling thread's.
#include <ctype.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/library.hpp"
#include "support/locales.hpp"
#include "support/offset.hpp"
#include "support/reference.hpp"

namespace {

constexpr int threads = 12;
// valgrind runs one thread at a time, and slowly.
const int rounds = support::under_valgrind() ? 20 : 300;

const char *const locale_names[] = {"C", "C.UTF-8", support::latin9, support::turkish};

// Bytes as a C string literal, so that a message shows an input exactly.
std::string as_literal(const std::string &s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
            if (i + 1 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])))
                out += "\"\"";  // the next byte is not part of the escape
        }
    }
    return out + '"';
}

// The disagreements of one thread with the references: how many, and the
// first few in full, each naming the call that disagreed.
class Mismatches {
public:
    explicit Mismatches(const char *locale) : locale_(locale) {}

    // call() spells out the call, made only when there is something to say.
    template <class Call>
    void check(long got, long want, Call call) {
        if (got != want)
            add(call() + " gave " + std::to_string(got) + ", the reference " + std::to_string(want));
    }
    template <class Call>
    void check(bool agrees, Call call) {
        if (!agrees)
            add(call() + " disagreed with the reference");
    }
    int count() const { return count_; }
    const std::vector<std::string> &shown() const { return shown_; }

private:
    void add(const std::string &what) {
        if (++count_ <= 5)
            shown_.push_back(what + " in " + locale_);
    }
    const char *locale_;
    int count_ = 0;
    std::vector<std::string> shown_;
};

using support::offset;

// The answers that tell the locales apart, as each must see them.
void check_locale_answers(Mismatches &m, const char *name) {
    const bool latin9 = strcmp(name, support::latin9) == 0;
    const bool turkish = strcmp(name, support::turkish) == 0;
    m.check(strichr("\xBE", 0xFF) != nullptr, latin9, [] { return std::string("strichr(\"\\xBE\", 0xFF)"); });
    m.check(stripat("\xDD", "i") == 0, turkish, [] { return std::string("stripat(\"\\xDD\", \"i\")"); });
    m.check(stripat("I", "i") == 0, !turkish, [] { return std::string("stripat(\"I\", \"i\")"); });
    m.check(stristrn("x\xC9", "\xE9", 1) != nullptr, latin9 || turkish,
            [] { return std::string("stristrn(\"x\\xC9\", \"\\xE9\", 1)"); });
}

// One thread's work: random strings, some long enough for the vector scans,
// through every function, against the plain references in this thread's
// locale.
void work(const char *name, unsigned seed, std::atomic<int> &ready, Mismatches &m) {
    support::LocaleScope scope(name);
    ++ready;
    while (ready.load() < threads) {
    }
    static const char alphabet[] = "aAiI \t\n\xE9\xC9\xFF\xBE\xDD\xFD*?";
    const auto lib_asprintf = support::library_asprintf();
    std::mt19937 rng(seed);
    m.check(scope.ok(), [] { return std::string("setting the locale"); });
    for (int r = 0; r < rounds; ++r) {
        check_locale_answers(m, name);
        std::string s(rng() % 200, 'a');
        for (char &c : s)
            if (rng() % 8 == 0)
                c = alphabet[rng() % (sizeof alphabet - 1)];
        const char *p = s.c_str();
        const int c = static_cast<unsigned char>(alphabet[rng() % (sizeof alphabet - 1)]);
        m.check(offset(p, strichr(p, c)), offset(p, reference::strichr(p, c)),
                [&] { return "strichr(" + as_literal(s) + ", " + std::to_string(c) + ")"; });
        const std::string needle = s.substr(rng() % (s.size() + 1), 1 + rng() % 3);
        m.check(offset(p, stristrn(p, needle.c_str(), 2)), offset(p, reference::stristrn(p, needle.c_str(), 2)),
                [&] { return "stristrn(" + as_literal(s) + ", " + as_literal(needle) + ", 2)"; });
        const std::string pat = s.substr(0, rng() % 6) + "*" + s.substr(s.size() - std::min<size_t>(s.size(), 3));
        const int want = reference::stripat_r(p, pat.c_str(), pat.size(), 1);
        m.check(stripat(p, pat.c_str()), want,
                [&] { return "stripat(" + as_literal(s) + ", " + as_literal(pat) + ")"; });
        m.check(stripatn(p, pat.c_str(), pat.size()), want, [&] {
            return "stripatn(" + as_literal(s) + ", " + as_literal(pat) + ", " + std::to_string(pat.size()) + ")";
        });
        m.check(offset(p, _skipspace(p, "\n")), offset(p, reference::skipspace(p, "\n")),
                [&] { return "_skipspace(" + as_literal(s) + ", \"\\n\")"; });
        m.check(offset(p, strspace(p)), offset(p, reference::strspace(p)),
                [&] { return "strspace(" + as_literal(s) + ")"; });
        std::string mine = s, theirs = s;
        m.check(offset(mine.c_str(), chopspace(&mine[0])),
                offset(theirs.c_str(), reference::chopspace(&theirs[0])),
                [&] { return "chopspace(" + as_literal(s) + ")"; });
        m.check(strcmp(mine.c_str(), theirs.c_str()) == 0,
                [&] { return "chopspace(" + as_literal(s) + ") left " + as_literal(mine.c_str()) + ", and"; });

        char buf[64];
        size_t total = 0;
        const int n = strprintf(buf, sizeof buf, &total, "%d:%.20s", r, p);
        char want_buf[64];
        const int want_n = snprintf(want_buf, sizeof want_buf, "%d:%.20s", r, p);
        m.check(n == want_n && total == static_cast<size_t>(want_n) && strcmp(buf, want_buf) == 0, [&] {
            return "strprintf(buf, 64, &total, \"%d:%.20s\", " + std::to_string(r) + ", " + as_literal(s) + ")";
        });
        char *out = nullptr;
        const int got = lib_asprintf(&out, "%s|%d", p, r);
        m.check(got == static_cast<int>(s.size()) + 1 + snprintf(nullptr, 0, "%d", r) && out &&
                    strncmp(out, p, s.size()) == 0,
                [&] { return "asprintf(&out, \"%s|%d\", " + as_literal(s) + ", " + std::to_string(r) + ")"; });
        free(out);
        void *block = MemMallocEx(nullptr, 64, &total, 0, 1);
        m.check(block && total == 64, [] { return std::string("MemMallocEx(NULL, 64, &size, 0, 1)"); });
        block = MemMallocEx(block, 128, &total, 1, 0);
        m.check(block && total == 128, [] { return std::string("MemMallocEx(block, 128, &size, 1, 0)"); });
        free(block);
    }
}

TEST(Threads, EveryFunctionAtOnceEachInItsOwnLocale) {
    // Generate the 8-bit locales before any thread needs them.
    for (const char *name : locale_names)
        ASSERT_NE(support::get_locale(name), nullptr) << name;
    std::atomic<int> ready{0};
    std::vector<Mismatches> found;
    for (int t = 0; t < threads; ++t)
        found.emplace_back(locale_names[t % 4]);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { work(locale_names[t % 4], 1000u + t, ready, found[t]); });
    for (std::thread &th : pool)
        th.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(found[t].count(), 0) << "thread " << t << " in " << locale_names[t % 4];
        for (const std::string &what : found[t].shown())
            ADD_FAILURE() << "thread " << t << ": " << what;
    }
}

}  // namespace
