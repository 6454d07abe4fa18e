// SPDX-License-Identifier: MIT
// tovan-filter skips the lines that lack a pattern's longest literal run
// without matching them.  Here the command, run on random inputs, must keep
// exactly the lines that a plain loop keeps, one line at a time: trimmed by
// chopspace(), matched by stripat(), in every test locale (whose case and
// whitespace tables are what a skipping rule could get wrong).
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/locales.hpp"

#ifndef TOVAN_FILTER
#error "the build names the command in TOVAN_FILTER"
#endif
// A cross build's command runs through an emulator: its words, as strings
// separated by commas (the first looked up in PATH).
#ifndef TOVAN_FILTER_EMULATOR
#define TOVAN_FILTER_EMULATOR
#endif

extern char **environ;

namespace {

const std::vector<const char *> emulator{TOVAN_FILTER_EMULATOR};

// Bytes the test locales treat unusually: case pairs that are no inverse of
// each other, letters with a capital outside ASCII, and whitespace that is
// not the C locale's.  A test locale's comment says which is which.
const std::string alphabet =
    "aAbBcCiIqQxX@^   \t\t\r\v\f\x1f\x60\x7f\x85\xa0\xa9\xb9\xbe\xd0\xd3\xd7\xdd\xf2\xf3\xf7\xfd\xff";

struct Result {
    int status = -1;
    std::string out;
};

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command with args on the file input, in the locale; through a pipe
// (short reads, a line split across them) when piped.
Result run(const std::vector<std::string> &args, const std::string &input, const char *locale, bool piped) {
    std::vector<std::string> argv;
    if (piped)
        argv = {"/bin/sh", "-c", "cat \"$0\" | exec \"$@\"", input};
    for (const char *word : emulator)
        argv.push_back(word);
    argv.push_back(TOVAN_FILTER);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    for (std::string &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // The test's environment (sanitizer options, LOCPATH) without its locale.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (strncmp(*e, "LC_", 3) != 0 && strncmp(*e, "LANG", 4) != 0)
            env.push_back(*e);
    env.push_back(std::string("LC_ALL=") + locale);
    std::vector<char *> cenv;
    for (std::string &e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const std::string out_path = input + ".out";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, piped ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Result r;
    pid_t pid;
    const int spawned = posix_spawnp(&pid, cargv[0], &files, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << cargv[0] << ": " << strerror(spawned);
        return r;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = read_file(out_path);
    unlink(out_path.c_str());
    return r;
}

// What a line-at-a-time loop prints for -n (or -c), with -v if invert.
Result reference(const std::string &input, const std::vector<std::string> &patterns, bool invert, bool count) {
    Result r;
    size_t number = 0, kept = 0;
    for (size_t at = 0; at < input.size();) {
        size_t end = input.find('\n', at);
        end = end == std::string::npos ? input.size() : end + 1;
        std::string line = input.substr(at, end - at);
        at = end;
        ++number;
        const char *text = chopspace(line.data());
        bool fit = false;
        for (const std::string &p : patterns)
            fit |= stripat(text, p.c_str()) == 0;
        if (fit == invert)
            continue;
        ++kept;
        if (!count)
            r.out += std::to_string(number) + ":" + text + "\n";
    }
    if (count)
        r.out = std::to_string(kept) + "\n";
    r.status = kept ? 0 : 1;
    return r;
}

std::string printable(const std::string &s) {
    std::ostringstream o;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            o << c;
        else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            o << hex;
        }
    }
    return o.str();
}

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    std::string text(size_t max_length) {
        std::string s;
        for (size_t n = below(max_length + 1); n > 0; --n)
            s += alphabet[below(alphabet.size())];
        return s;
    }

    // A pattern made from a line of the input, so that some lines fit it:
    // some bytes turned into wildcards, some into other bytes, whitespace
    // into other whitespace, some wildcards put in between.
    std::string pattern(const std::string &from) {
        std::string p;
        for (char c : from) {
            // In the head a whitespace run fits any other run.
            if (strchr(" \t\v\f\r", c) && c && below(2)) {
                p += below(2) ? " " : "\t\t";
                continue;
            }
            const size_t roll = below(20);
            if (roll == 0)
                p += '*';
            else if (roll == 1)
                p += '?';
            else if (roll == 2)
                p += alphabet[below(alphabet.size())];
            else if (roll == 3)
                continue;
            if (roll != 0 && roll != 1 && roll != 2)
                p += c;
            if (below(6) == 0)
                p += below(3) ? '*' : '?';
        }
        if (below(3) == 0)
            p.insert(0, "*");
        if (below(3) == 0)
            p += '*';
        // At most fourteen literal runs after wildcards: more are refused.
        size_t runs = 0;
        bool wild = false;
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i] == '*' || p[i] == '?')
                wild = true;
            else if (wild && (p[i - 1] == '*' || p[i - 1] == '?') && ++runs > 14) {
                p.resize(i);
                break;
            }
        }
        return p;
    }

    // Lines of random bytes of the alphabet, now and then a NUL byte and a
    // line without its newline at the end.
    std::string input(size_t lines, size_t max_length) {
        std::string s;
        for (size_t i = 0; i < lines; ++i) {
            s += text(max_length);
            if (below(40) == 0)
                s.insert(s.size() - std::min(s.size(), below(3)), 1, '\0');
            s += '\n';
        }
        if (below(2))
            s += text(max_length);
        return s;
    }

private:
    std::mt19937 rng_;
};

class TempFile {
public:
    explicit TempFile(const std::string &content) {
        char tmpl[] = "/tmp/tovan-filter-test-XXXXXX";
        const int fd = mkstemp(tmpl);
        path_ = tmpl;
        if (fd >= 0) {
            ok_ = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
            close(fd);
        }
    }
    ~TempFile() { unlink(path_.c_str()); }
    const std::string &path() const { return path_; }
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

// One input against some patterns, each option set, both ways of reading.
void compare(const char *locale, const std::string &input, const std::vector<std::string> &patterns, bool piped,
             const std::string &what) {
    TempFile file(input);
    ASSERT_TRUE(file.ok()) << "cannot write " << file.path();
    support::LocaleScope scope(locale);
    ASSERT_TRUE(scope.ok()) << scope.why();
    std::string shown;
    for (const std::string &p : patterns)
        shown += " '" + printable(p) + "'";
    for (const bool invert : {false, true}) {
        for (const bool count : {false, true}) {
            std::vector<std::string> args = {"-a", count ? "-c" : "-n"};
            if (invert)
                args.push_back("-v");
            for (const std::string &p : patterns) {
                args.push_back("-e");
                args.push_back(p);
            }
            const Result want = reference(input, patterns, invert, count);
            const Result got = run(args, file.path(), locale, piped);
            EXPECT_EQ(got.status, want.status) << locale << ", " << what << ", patterns" << shown
                                               << (invert ? " -v" : "") << (count ? " -c" : "");
            EXPECT_TRUE(got.out == want.out)
                << locale << ", " << what << ", patterns" << shown << (invert ? " -v" : "") << (count ? " -c" : "")
                << "\n  printed " << printable(got.out.substr(0, 400)) << "\n  not     "
                << printable(want.out.substr(0, 400));
        }
    }
}

TEST(FilterAgreesWithTheMatcher, OnShortLines) {
    // Through an emulator every run of the command starts one, a twentieth of
    // a second: ten rounds there, which still hold every kind of round below.
    const int rounds = emulator.empty() ? 40 : 10;
    for (const char *locale : support::all_locales) {
        Generator g(0x5eed);
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            const std::string input = g.input(60, 12);
            std::vector<std::string> patterns;
            for (size_t n = 1 + (round % 4 == 3); n > 0; --n) {
                // From a line of the input, mostly, or from nothing in it.
                std::string from = g.text(10);
                const size_t at = g.below(input.size() + 1);
                const size_t start = at == 0 ? std::string::npos : input.rfind('\n', at - 1);
                const size_t line = start == std::string::npos ? 0 : start + 1;
                if (g.below(4))
                    from = input.substr(line, input.find('\n', line) - line);
                patterns.push_back(g.pattern(from));
            }
            // Stars around one literal: a line holding it fits, unless it
            // lies in the whitespace that trimming takes off.
            if (round % 5 == 4)
                patterns[0] = std::string(1 + g.below(2), '*') + g.text(4) + "*";
            compare(locale, input, patterns, round % 2 == 1, "round " + std::to_string(round));
        }
    }
}

// Blocks of the input end in the middle of lines, and a line may be longer
// than a block; the lines that fit are far apart.
TEST(FilterAgreesWithTheMatcher, AcrossBlocks) {
    // Through an emulator all of it runs ten times slower: a third of the
    // short lines there (still a few blocks' worth), and a long line of a
    // little over 1 MiB (still four blocks, and more than the first buffer).
    const size_t short_lines = emulator.empty() ? 120000 : 40000;
    const size_t long_line = emulator.empty() ? 3 << 20 : (1 << 20) + 4096;
    for (const char *locale : support::all_locales) {
        Generator g(0xb10c);
        std::string input = g.input(short_lines, 30);
        input += std::string(long_line, 'x') + "AbC\n" + g.input(1000, 30);
        for (const bool piped : {false, true})
            compare(locale, input, {"*abc*", "*" + g.text(3) + "*" + g.text(3)}, piped,
                    piped ? "large, piped" : "large");
    }
}

}  // namespace
