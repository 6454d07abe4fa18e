// Many threads call every function at once, each under a locale of its own,
// and each checks its own locale's answers: nothing is shared between calls
// and the case and whitespace rules are the calling thread's.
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
#include "support/reference.hpp"

namespace {

constexpr int threads = 12;
// valgrind runs one thread at a time, and slowly.
const int rounds = support::under_valgrind() ? 20 : 300;

const char *const locale_names[] = {"C", "C.UTF-8", support::latin9, support::turkish};

// The answers that tell the locales apart, as each must see them.
bool locale_answers_hold(const char *name) {
    const bool latin9 = strcmp(name, support::latin9) == 0;
    const bool turkish = strcmp(name, support::turkish) == 0;
    return (strichr("\xBE", 0xFF) != nullptr) == latin9 && (stripat("\xDD", "i") == 0) == turkish &&
           (stripat("I", "i") == 0) == !turkish && (stristrn("x\xC9", "\xE9", 1) != nullptr) == (latin9 || turkish);
}

// One thread's work: random strings, some long enough for the vector scans,
// through every function, against the plain references in this thread's
// locale.  Returns the number of wrong answers.
int work(const char *name, unsigned seed, std::atomic<int> &ready) {
    support::LocaleScope scope(name);
    ++ready;
    while (ready.load() < threads) {
    }
    static const char alphabet[] = "aAiI \t\n\xE9\xC9\xFF\xBE\xDD\xFD*?";
    const auto lib_asprintf = support::library_asprintf();
    std::mt19937 rng(seed);
    int wrong = !scope.ok();
    for (int r = 0; r < rounds; ++r) {
        wrong += !locale_answers_hold(name);
        std::string s(rng() % 200, 'a');
        for (char &c : s)
            if (rng() % 8 == 0)
                c = alphabet[rng() % (sizeof alphabet - 1)];
        const char *p = s.c_str();
        const int c = static_cast<unsigned char>(alphabet[rng() % (sizeof alphabet - 1)]);
        wrong += strichr(p, c) != reference::strichr(p, c);
        const std::string needle = s.substr(rng() % (s.size() + 1), 1 + rng() % 3);
        wrong += stristrn(p, needle.c_str(), 2) != reference::stristrn(p, needle.c_str(), 2);
        const std::string pat = s.substr(0, rng() % 6) + "*" + s.substr(s.size() - std::min<size_t>(s.size(), 3));
        const int want = reference::stripat_r(p, pat.c_str(), pat.size(), 1);
        wrong += stripat(p, pat.c_str()) != want;
        wrong += stripatn(p, pat.c_str(), pat.size()) != want;
        wrong += _skipspace(p, "\n") != reference::skipspace(p, "\n");
        wrong += strspace(p) != reference::strspace(p);
        std::string mine = s, theirs = s;
        wrong += (chopspace(&mine[0]) - mine.c_str()) != (reference::chopspace(&theirs[0]) - theirs.c_str());
        wrong += strcmp(mine.c_str(), theirs.c_str()) != 0;

        char buf[64];
        size_t total = 0;
        const int n = strprintf(buf, sizeof buf, &total, "%d:%.20s", r, p);
        char want_buf[64];
        const int want_n = snprintf(want_buf, sizeof want_buf, "%d:%.20s", r, p);
        wrong += n != want_n || total != static_cast<size_t>(want_n) || strcmp(buf, want_buf) != 0;
        char *out = nullptr;
        wrong += lib_asprintf(&out, "%s|%d", p, r) != static_cast<int>(s.size()) + 1 + snprintf(nullptr, 0, "%d", r);
        wrong += !out || strncmp(out, p, s.size()) != 0;
        free(out);
        void *block = MemMallocEx(nullptr, 64, &total, 0, 1);
        wrong += !block || total != 64;
        block = MemMallocEx(block, 128, &total, 1, 0);
        wrong += !block || total != 128;
        free(block);
    }
    return wrong;
}

TEST(Threads, EveryFunctionAtOnceEachInItsOwnLocale) {
    // Generate the 8-bit locales before any thread needs them.
    for (const char *name : locale_names)
        ASSERT_NE(support::get_locale(name), nullptr) << name;
    std::atomic<int> ready{0};
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { wrong[t] = work(locale_names[t % 4], 1000u + t, ready); });
    for (std::thread &th : pool)
        th.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t << " in " << locale_names[t % 4];
}

}  // namespace
