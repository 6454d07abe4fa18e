// SPDX-License-Identifier: MIT
// The library against the C library's (and SQLite's) own functions, and
// against plain per-byte loops, side by side in one run.  Prints a table of
// medians, ratios and goals at the end; run it with repetitions and random
// interleaving (the `bench` target does).
#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fnmatch.h>
#include <iconv.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <ftw.h>
#include <sched.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <tovan.h>
#if TOVAN_BENCH_HYPERSCAN
#include <hs/hs.h>
#endif
#if TOVAN_BENCH_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include "support/append.hpp"
#include "support/locales.hpp"
#include "loops.h"

namespace {

// ---------------------------------------------------------------- goals

// A goal against one peer, or against the fastest of several (in each
// repetition the least of their times); a limit of 0 only shows the ratio.
struct Goal {
    std::string ours;
    std::vector<std::string> peers;
    double limit;
};
std::vector<Goal> goals;

void goal(const std::string &ours, const std::string &peer, double limit) {
    goals.push_back({ours, {peer}, limit});
}
void goal_fastest(const std::string &ours, const std::vector<std::string> &peers, double limit) {
    if (!peers.empty())
        goals.push_back({ours, peers, limit});
}
void show(const std::string &ours, const std::string &peer) { goals.push_back({ours, {peer}, 0}); }

// Each ratio is the median, over the repetitions, of ours / peer within one
// repetition: with random interleaving the two ran side by side, so a slow
// stretch of the machine weighs on both; the spread beside it is the least
// and the greatest of those ratios.  Rows without repetitions (a smoke run)
// show the one ratio there is.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context &) override { return true; }
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.error_occurred) {
                fprintf(stderr, "%s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
                continue;
            }
            if (r.run_type == Run::RT_Iteration)
                times_[r.run_name.str()][r.repetition_index] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        printf("\n%-52s %12s %12s %7s %6s  %-3s  %s\n", "case (ours / peer)", "ours ns", "peer ns", "ratio",
               "goal", "met", "spread");
        int met = 0, missed = 0;
        for (const Goal &g : goals) {
            auto ours = times_.find(g.ours);
            if (ours == times_.end())
                continue;
            std::vector<double> ratios, ours_ns, peer_ns;
            for (const auto &[rep, t] : ours->second) {
                double fastest = 0;
                for (const std::string &name : g.peers) {
                    auto peer = times_.find(name);
                    if (peer == times_.end())
                        continue;
                    auto p = peer->second.find(rep);
                    if (p != peer->second.end() && (fastest == 0 || p->second < fastest))
                        fastest = p->second;
                }
                if (fastest == 0)
                    continue;
                ratios.push_back(t / fastest);
                ours_ns.push_back(t);
                peer_ns.push_back(fastest);
            }
            if (ratios.empty())
                continue;
            std::string peer_impl;
            for (const std::string &name : g.peers)
                peer_impl += (peer_impl.empty() ? "" : "|") + name.substr(name.rfind('/') + 1);
            const double ratio = median(ratios);
            // The spread: the least and the greatest ratio of a repetition.
            char spread[32];
            snprintf(spread, sizeof spread, "%.2f-%.2f", *std::min_element(ratios.begin(), ratios.end()),
                     *std::max_element(ratios.begin(), ratios.end()));
            if (g.limit == 0) {
                printf("%-52s %12.1f %12.1f %7.3f %6s  %-3s  %s\n", (g.ours + "  vs " + peer_impl).c_str(),
                       median(ours_ns), median(peer_ns), ratio, "-", "-", spread);
                continue;
            }
            const bool ok = ratio <= g.limit;
            (ok ? met : missed)++;
            printf("%-52s %12.1f %12.1f %7.3f %6.2f  %-3s  %s\n", (g.ours + "  vs " + peer_impl).c_str(),
                   median(ours_ns), median(peer_ns), ratio, g.limit, ok ? "yes" : "NO", spread);
        }
        printf("\n%d goals met, %d missed\n", met, missed);
    }

private:
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::map<int64_t, double>> times_;
};

// ---------------------------------------------------------------- inputs

const char *const locales[] = {"C", "C.UTF-8"};

// Runs the body under the named locale: one the system has, or one of the
// tests' (generated at first use).
class InLocale {
public:
    explicit InLocale(const char *name) {
        std::string why;
        locale_t loc = support::get_locale(name, &why);
        if (!loc) {
            fprintf(stderr, "locale %s is not available: %s\n", name, why.c_str());
            abort();
        }
        old_ = uselocale(loc);
    }
    ~InLocale() { uselocale(old_); }

private:
    locale_t old_;
};

std::string size_name(size_t n) {
    if (n >= 1 << 20)
        return std::to_string(n >> 20) + "MiB";
    if (n >= 1 << 10)
        return std::to_string(n >> 10) + "KiB";
    return std::to_string(n) + "B";
}

// n bytes of letters a..y: never 'z', never whitespace.
std::string letters(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 25);
    return s;
}

// Words of mixed case with spaces and punctuation, like prose.
std::string prose(size_t n) {
    static const char *const words[] = {"the",       "Library", "of",     "text", "and", "memory",
                                        "functions", "is",      "small,", "Fast", "and", "SAFE.",
                                        "patterns",  "match",   "names",  "in",   "a",   "buffer"};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += ' ';
    }
    s.resize(n);
    return s;
}

const size_t sizes[] = {16, 64, 4096, 65536, 1 << 20};

// Registers a case that names itself on stderr as it starts: a full run
// takes minutes, and the table comes only at the end.  The body is called
// several times per repetition (to settle the iteration count), but those
// calls follow each other, so a line per case and repetition results.
template <class F>
void add(const std::string &name, F body) {
    benchmark::RegisterBenchmark(name.c_str(), [name, body](benchmark::State &st) {
        static std::string last;
        static size_t started = 0;
        if (last != name) {
            last = name;
            fprintf(stderr, "[%zu] %s\n", ++started, name.c_str());
        }
        body(st);
    });
}

// ---------------------------------------------------------------- real data

// What callers pass most: names of files and lines of text.  Both are read
// from the machine the benchmark runs on, at their first use (nothing large
// lives in the tree), and capped so that a smoke run stays quick.
constexpr size_t max_names = 20000, max_lines = 20000;

// Strings back to back with their terminators, as a caller that has read a
// file and split it holds them.
class Strings {
public:
    void add(const char *s, size_t len) {
        starts_.push_back(bytes_.size());
        bytes_.append(s, len);
        bytes_ += '\0';
    }
    // Keeps about `keep` of them, spread evenly over all.
    void thin(size_t keep) {
        if (starts_.size() <= keep)
            return;
        std::vector<size_t> kept;
        for (size_t i = 0; i < keep; ++i)
            kept.push_back(starts_[i * starts_.size() / keep]);
        starts_.swap(kept);
    }
    // A line on stderr of what was read, for the record of a run.
    void tell(const char *what, size_t read) const {
        std::vector<size_t> lens;
        for (size_t at : starts_)
            lens.push_back(strlen(bytes_.data() + at));
        std::sort(lens.begin(), lens.end());
        fprintf(stderr, "%s: %zu of %zu read, median %zu bytes\n", what, lens.size(), read,
                lens.empty() ? size_t{0} : lens[lens.size() / 2]);
    }
    size_t size() const { return starts_.size(); }
    std::vector<const char *> pointers() const {
        std::vector<const char *> out;
        for (size_t at : starts_)
            out.push_back(bytes_.data() + at);
        return out;
    }

private:
    std::string bytes_;
    std::vector<size_t> starts_;
};

std::vector<std::string> walked;

// Every name of the installed system: the last component of each path under
// /usr, files, folders and links alike.
const std::vector<const char *> &file_names() {
    static Strings names;
    static const std::vector<const char *> all = [] {
        walked.clear();
        nftw(
            "/usr",
            [](const char *path, const struct stat *, int, struct FTW *at) {
                if (at->level > 0)
                    walked.emplace_back(path + at->base);
                return 0;
            },
            32, FTW_PHYS);
        for (const std::string &n : walked)
            names.add(n.data(), n.size());
        walked.clear();
        const size_t read = names.size();
        names.thin(max_names);
        names.tell("file names under /usr", read);
        return names.pointers();
    }();
    return all;
}

// The regular, non-empty files under root for which keep(path) holds, in
// path order.
std::vector<std::string> files_under(const char *root, bool (*keep)(const char *path)) {
    static bool (*keeping)(const char *);
    keeping = keep;  // nftw's callback takes no state of its own
    walked.clear();
    nftw(
        root,
        [](const char *path, const struct stat *st, int type, struct FTW *) {
            if (type == FTW_F && S_ISREG(st->st_mode) && st->st_size > 0 && keeping(path))
                walked.emplace_back(path);
            return 0;
        },
        32, FTW_PHYS);
    std::vector<std::string> files;
    files.swap(walked);
    std::sort(files.begin(), files.end());
    return files;
}

// The plain-text files under /usr/share/doc (the compressed ones left out),
// in path order.
std::vector<std::string> doc_files() {
    return files_under("/usr/share/doc", [](const char *path) {
        const size_t len = strlen(path);
        return !(len > 3 && strcmp(path + len - 3, ".gz") == 0);
    });
}

// The non-empty lines of the installed documentation: every plain-text file
// under /usr/share/doc (the compressed ones are left out), in path order, the
// first 8 KiB of each, then thinned evenly so that every package has a say.
const std::vector<const char *> &text_lines() {
    static Strings lines;
    static const std::vector<const char *> all = [] {
        const std::vector<std::string> files = doc_files();
        std::string text(8192, '\0');
        for (const std::string &f : files) {
            FILE *in = fopen(f.c_str(), "rb");
            if (!in)
                continue;
            const size_t got = fread(&text[0], 1, text.size(), in);
            fclose(in);
            if (memchr(text.data(), '\0', got))
                continue;  // not text
            size_t at = 0;
            for (;;) {
                const char *nl = static_cast<const char *>(memchr(text.data() + at, '\n', got - at));
                if (!nl)
                    break;  // a last line cut by the 8 KiB is left out
                const size_t end = static_cast<size_t>(nl - text.data());
                if (end > at)
                    lines.add(text.data() + at, end - at);
                at = end + 1;
            }
        }
        const size_t read = lines.size();
        lines.thin(max_lines);
        lines.tell("lines of /usr/share/doc", read);
        return lines.pointers();
    }();
    return all;
}

// The installed documentation as one text: the plain-text files under
// /usr/share/doc in path order, whole, until `size` bytes (over again if
// the machine has fewer); empty where it has none.
std::string doc_text(size_t size) {
    static std::string all;
    if (all.empty()) {
        const std::vector<std::string> files = doc_files();
        std::string buf(1 << 20, '\0');
        for (const std::string &f : files) {
            FILE *in = fopen(f.c_str(), "rb");
            if (!in)
                continue;
            std::string text;
            for (size_t got; (got = fread(&buf[0], 1, buf.size(), in)) > 0;)
                text.append(buf, 0, got);
            fclose(in);
            if (!memchr(text.data(), '\0', text.size()))
                all += text;
            if (all.size() >= (16u << 20))
                break;
        }
    }
    if (all.empty())
        return all;
    std::string out;
    while (out.size() < size)
        out.append(all, 0, std::min(all.size(), size - out.size()));
    return out;
}

// Runs fn over every string of `strings` per iteration; the row fails
// visibly where the machine has none.
template <class Fn>
void over(benchmark::State &st, const std::vector<const char *> &strings, const char *what, Fn fn) {
    if (strings.empty()) {
        st.SkipWithError(what);
        return;
    }
    long found = 0;
    for (auto _ : st)
        for (const char *s : strings)
            found += fn(s) != 0;
    benchmark::DoNotOptimize(found);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * strings.size()));
}

// ---------------------------------------------------------------- search

void search_benchmarks() {
    for (const char *loc : locales) {
        for (size_t n : sizes) {
            const std::string base = "strichr/" + size_name(n) + "/" + loc + "/";
            auto run = [n, loc](benchmark::State &st, auto fn) {
                const std::string s = letters(n);
                InLocale in(loc);
                for (auto _ : st)
                    benchmark::DoNotOptimize(fn(s.c_str()));
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
            };
            add(base + "tovan",
                [run](benchmark::State &st) { run(st, [](const char *s) { return strichr(s, 'Z'); }); });
            add(base + "strchr",
                [run](benchmark::State &st) { run(st, [](const char *s) { return strchr(s, 'z'); }); });
            add(base + "loop",
                [run](benchmark::State &st) { run(st, [](const char *s) { return loop_strichr(s, 'Z'); }); });
            goal(base + "tovan", base + "strchr", n <= 16 ? 2.2 : n <= 64 ? 2.5 : n <= 4096 ? 1.6 : 1.2);
            if (n == 16)
                goal(base + "tovan", base + "loop", 1.0);
        }
        for (size_t n : {size_t{16}, size_t{4096}, size_t{65536}}) {
            for (const char *needle : {"Safz", "patternz", "memory buffers Z"}) {
                const size_t len = strlen(needle);
                if (len > n / 2)
                    continue;
                const std::string base = "stristrn/" + size_name(n) + "/" + std::to_string(len) + "B/" + loc + "/";
                auto run = [n, loc, needle](benchmark::State &st, auto fn) {
                    // The needles are never found: each run scans the whole text.
                    std::string s = prose(n);
                    InLocale in(loc);
                    for (auto _ : st)
                        benchmark::DoNotOptimize(fn(s.c_str(), needle));
                    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
                };
                add(base + "tovan", [run](benchmark::State &st) {
                    run(st, [](const char *h, const char *nd) { return stristrn(h, nd, strlen(nd)); });
                });
                add(base + "strcasestr", [run](benchmark::State &st) {
                    run(st, [](const char *h, const char *nd) { return strcasestr(h, nd); });
                });
                add(base + "loop", [run](benchmark::State &st) {
                    run(st, [](const char *h, const char *nd) { return loop_stristrn(h, nd, strlen(nd)); });
                });
                goal(base + "tovan", base + "strcasestr", 1.0);
                if (n == 16)
                    goal(base + "tovan", base + "loop", 1.0);
            }
        }

        // One call per line of real text.  A C-locale caller looking for
        // either case of a letter writes strpbrk() with the pair.
        const std::string lines = std::string("strichr/lines/") + loc + "/";
        auto each_line = [loc](benchmark::State &st, auto fn) {
            const std::vector<const char *> &all = text_lines();
            InLocale in(loc);
            over(st, all, "no text files under /usr/share/doc", fn);
        };
        add(lines + "tovan",
            [each_line](benchmark::State &st) { each_line(st, [](const char *s) { return strichr(s, 'q'); }); });
        add(lines + "strpbrk",
            [each_line](benchmark::State &st) { each_line(st, [](const char *s) { return strpbrk(s, "qQ"); }); });
        goal(lines + "tovan", lines + "strpbrk", 1.5);

        // Needles of 3 to 14 bytes, found in some lines or in none.
        for (const char *needle : {"the", "file", "License", "Quixotic", "distribute", "Permission is "}) {
            const std::string base = "stristrn/lines/" + std::to_string(strlen(needle)) + "B-" +
                                     std::string(needle, strcspn(needle, " ")) + "/" + loc + "/";
            add(base + "tovan", [each_line, needle](benchmark::State &st) {
                const size_t len = strlen(needle);
                each_line(st, [needle, len](const char *s) { return stristrn(s, needle, len); });
            });
            add(base + "strcasestr", [each_line, needle](benchmark::State &st) {
                each_line(st, [needle](const char *s) { return strcasestr(s, needle); });
            });
            goal(base + "tovan", base + "strcasestr", 0.9);
        }

        // 64 KiB of words that begin as the needle does and then part from
        // it: a filter on the first byte alone stops at nearly every word.
        const std::string pairs = std::string("stristrn/64KiB/frequent-pairs/") + loc + "/";
        auto frequent = [loc](benchmark::State &st, auto fn) {
            static const char *const words[] = {"Quiet", "quill", "Quit", "quite", "QUIZ", "and", "the", "a"};
            std::mt19937 rng(11);
            std::string s;
            while (s.size() < 65536) {
                s += words[rng() % (sizeof words / sizeof *words)];
                s += ' ';
            }
            s.resize(65536);
            InLocale in(loc);
            for (auto _ : st)
                benchmark::DoNotOptimize(fn(s.c_str(), "Quixotic"));
            st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
        };
        add(pairs + "tovan", [frequent](benchmark::State &st) {
            frequent(st, [](const char *h, const char *nd) { return stristrn(h, nd, strlen(nd)); });
        });
        add(pairs + "strcasestr", [frequent](benchmark::State &st) {
            frequent(st, [](const char *h, const char *nd) { return strcasestr(h, nd); });
        });
        goal(pairs + "tovan", pairs + "strcasestr", 0.8);
    }

    // Text built against the candidate scan: a needle whose filtered bytes
    // occur at (nearly) every position, never found.  The time per
    // haystack byte should not grow with the needle.
    struct Worst {
        const char *name, *locale;
        std::string haystack_unit, needle;
        size_t haystack;
        double goal;
    };
    const std::string a(1, 'a');
    auto times = [](const std::string &s, size_t k) {
        std::string out;
        for (size_t i = 0; i < k; ++i)
            out += s;
        return out;
    };
    const Worst worst[] = {
        {"a-run/a17b", "C", "a", times(a, 17) + "b", 1 << 20, 2.0},
        {"a-run/a511b", "C", "a", times(a, 511) + "b", 1 << 20, 2.0},
        {"a-run/a4095b", "C", "a", times(a, 4095) + "b", 1 << 20, 2.0},
        {"a-run/a65535b-4MiB", "C", "a", times(a, 65535) + "b", 4 << 20, 2.0},
        {"ab-run/ab2047ac", "C", "ab", times("ab", 2047) + "ac", 1 << 20, 2.0},
        {"ab-run/ab32767ac-4MiB", "C", "ab", times("ab", 32767) + "ac", 4 << 20, 2.0},
        {"e-acute-run/E-acute4095b", support::latin9, "\xE9", times("\xC9", 4095) + "b", 1 << 20, 2.0},
        {"period9/abcabcabd-511e", "C", "abcabcabd", times("abcabcabd", 57).substr(0, 511) + "e", 1 << 20, 1.5},
        {"period9/abcabcabd-255e256", "C", "abcabcabd",
         times("abcabcabd", 29).substr(0, 255) + "e" + times("abcabcabd", 29).substr(0, 256), 1 << 20, 1.5},
        {"a-run/ab-a62", "C", "a", "ab" + times(a, 62), 1 << 20, 1.0},
        {"indented/32-blanks-x", "C", std::string(63, ' ') + "\n", std::string(32, ' ') + "x", 1 << 20, 1.0},
    };
    for (const Worst &w : worst) {
        const std::string base = std::string("stristrn/worst/") + w.name + "/";
        auto run = [w, times](benchmark::State &st, auto fn) {
            std::string s = times(w.haystack_unit, w.haystack / w.haystack_unit.size() + 1);
            s.resize(w.haystack);
            InLocale in(w.locale);
            for (auto _ : st)
                benchmark::DoNotOptimize(fn(s.c_str(), w.needle.c_str(), w.needle.size()));
            st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.size()));
        };
        add(base + "tovan", [run](benchmark::State &st) {
            run(st, [](const char *h, const char *nd, size_t n) { return stristrn(h, nd, n); });
        });
        add(base + "strcasestr", [run](benchmark::State &st) {
            run(st, [](const char *h, const char *nd, size_t) { return strcasestr(h, nd); });
        });
        goal(base + "tovan", base + "strcasestr", w.goal);
    }
}

// Big real text against the peers that compile a needle first (the
// compiling is not timed): Hyperscan's literal, case-insensitive (ASCII, as
// the C locale is), and PCRE2's JIT with the tables of Latin-9, for a needle
// whose second byte is from 0x80 up.  Each peer stops at its first match.
void big_text_benchmarks() {
    static const char *const needles[] = {"this", "License", "Quixotic", "permission notice",
                                          "the software is provided as is"};
    for (size_t size : {size_t{65536}, size_t{1} << 20, size_t{16} << 20}) {
        for (const char *needle : needles) {
            const std::string base = "stristrn/doc/" + size_name(size) + "/" + std::to_string(strlen(needle)) +
                                     "B-" + std::string(needle, strcspn(needle, " ")) + "/";
            auto run = [size](benchmark::State &st, auto fn) {
                const std::string text = doc_text(size);
                if (text.empty()) {
                    st.SkipWithError("no text files under /usr/share/doc");
                    return;
                }
                InLocale in("C");
                for (auto _ : st)
                    benchmark::DoNotOptimize(fn(text));
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
            };
            add(base + "tovan", [run, needle](benchmark::State &st) {
                const size_t len = strlen(needle);
                run(st,
                    [needle, len](const std::string &t) { return stristrn(t.c_str(), needle, len) != nullptr; });
            });
            add(base + "strcasestr", [run, needle](benchmark::State &st) {
                run(st, [needle](const std::string &t) { return strcasestr(t.c_str(), needle) != nullptr; });
            });
            goal(base + "tovan", base + "strcasestr", 1.0);
#if TOVAN_BENCH_HYPERSCAN
            add(base + "hs_scan", [run, needle](benchmark::State &st) {
                hs_database_t *db = nullptr;
                hs_compile_error_t *error = nullptr;
                if (hs_compile_lit(needle, HS_FLAG_CASELESS | HS_FLAG_SINGLEMATCH, strlen(needle), HS_MODE_BLOCK,
                                   nullptr, &db, &error) != HS_SUCCESS) {
                    st.SkipWithError(error ? error->message : "hs_compile_lit failed");
                    hs_free_compile_error(error);
                    return;
                }
                hs_scratch_t *scratch = nullptr;
                hs_alloc_scratch(db, &scratch);
                run(st, [db, scratch](const std::string &t) {
                    return hs_scan(
                               db, t.data(), static_cast<unsigned>(t.size()), 0, scratch,
                               [](unsigned, unsigned long long, unsigned long long, unsigned, void *) {
                                   return 1;
                               },
                               nullptr) == HS_SCAN_TERMINATED;
                });
                hs_free_scratch(scratch);
                hs_free_database(db);
            });
            goal(base + "tovan", base + "hs_scan", 1.0);
#endif
        }
#if TOVAN_BENCH_PCRE2
        // "résumé" in Latin-9: filtered on ASCII bytes, never in the text.
        const char *const latin = "r\xE9sum\xE9 d\xE9j\xE0";
        const std::string base = "stristrn/doc/" + size_name(size) + "/latin9-second-byte-high/";
        auto run = [size](benchmark::State &st, auto fn) {
            const std::string text = doc_text(size);
            if (text.empty()) {
                st.SkipWithError("no text files under /usr/share/doc");
                return;
            }
            InLocale in(support::latin9);
            for (auto _ : st)
                benchmark::DoNotOptimize(fn(text));
            st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
        };
        add(base + "tovan", [run, latin](benchmark::State &st) {
            const size_t len = strlen(latin);
            run(st, [latin, len](const std::string &t) { return stristrn(t.c_str(), latin, len) != nullptr; });
        });
        add(base + "pcre2_jit", [run, latin](benchmark::State &st) {
            InLocale in(support::latin9);
            const uint8_t *tables = pcre2_maketables(nullptr);
            pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
            pcre2_set_character_tables(cc, tables);
            int err;
            PCRE2_SIZE at;
            pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(latin), PCRE2_ZERO_TERMINATED,
                                           PCRE2_CASELESS | PCRE2_LITERAL, &err, &at, cc);
            if (!re || pcre2_jit_compile(re, PCRE2_JIT_COMPLETE) != 0) {
                st.SkipWithError("pcre2 compile failed");
                return;
            }
            pcre2_match_data *md = pcre2_match_data_create_from_pattern(re, nullptr);
            run(st, [re, md](const std::string &t) {
                return pcre2_jit_match(re, reinterpret_cast<PCRE2_SPTR>(t.data()), t.size(), 0, 0, md, nullptr) >=
                       0;
            });
            pcre2_match_data_free(md);
            pcre2_code_free(re);
            pcre2_compile_context_free(cc);
            pcre2_maketables_free(nullptr, tables);
        });
        goal(base + "tovan", base + "pcre2_jit", 1.0);
#endif
    }
}

// ---------------------------------------------------------------- real text, any needle

// The German manual pages under /usr/share/man/de in Latin-9, as one text:
// decompressed, in path order, recoded from UTF-8 (what cannot be recoded
// is dropped), until `size` bytes (over again if the machine has fewer);
// empty where there are none (Debian's manpages-de has them).
std::string latin9_text(size_t size) {
    static std::string all;
    if (all.empty()) {
        const std::vector<std::string> files =
            files_under("/usr/share/man/de", [](const char *path) { return !strchr(path, '\''); });
        iconv_t cd = iconv_open("ISO-8859-15", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return all;
        std::string buf(1 << 16, '\0'), out;
        for (const std::string &f : files) {
            const size_t len = f.size();
            const bool gz = len > 3 && f.compare(len - 3, 3, ".gz") == 0;
            FILE *in = gz ? popen(("gzip -dc -- '" + f + "' 2>/dev/null").c_str(), "r") : fopen(f.c_str(), "rb");
            if (!in)
                continue;
            std::string text;
            for (size_t got; (got = fread(&buf[0], 1, buf.size(), in)) > 0;)
                text.append(buf, 0, got);
            gz ? pclose(in) : fclose(in);
            if (memchr(text.data(), '\0', text.size()))
                continue;
            char *from = &text[0];
            size_t left = text.size();
            out.resize(left);
            char *to = &out[0];
            size_t room = left;
            while (left > 0 && iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) {
                if (errno != EILSEQ)
                    break;  // a sequence cut at the end
                do          // a character Latin-9 lacks: dropped, continuation bytes and all
                    ++from, --left;
                while (left > 0 && (*from & 0xC0) == 0x80);
            }
            out.resize(out.size() - room);
            all += out;
            if (all.size() >= (16u << 20))
                break;
        }
        iconv_close(cd);
    }
    std::string out;
    while (!all.empty() && out.size() < size)
        out.append(all, 0, std::min(all.size(), size - out.size()));
    return out;
}

// A text of the machine's and needles for it, each with its answer: the
// offset the needle is first found at, or -1.  The needles are chosen on
// the biggest text, of which the smaller ones are the beginnings, so each
// answer holds at every size.  The answers come from folding text and
// needle with the locale's tolower() and memmem(), nothing of ours.
struct Corpus {
    const char *name, *locale, *missing;
    std::string (*text)(size_t);
};
const Corpus english = {"en", "C", "no text files under /usr/share/doc", doc_text};
const Corpus latin9 = {"latin9", support::latin9, "no German manual pages under /usr/share/man/de", latin9_text};
constexpr size_t biggest = 16u << 20;

struct Needle {
    std::string bytes;
    ptrdiff_t at = -1;
    std::string error;
};

const std::string &folded(const Corpus &c) {
    static std::map<const Corpus *, std::string> cache;
    std::string &f = cache[&c];
    if (f.empty()) {
        f = c.text(biggest);
        for (char &b : f)
            b = static_cast<char>(tolower(static_cast<unsigned char>(b)));
    }
    return f;
}

ptrdiff_t first_at(const Corpus &c, const std::string &needle) {
    const std::string &f = folded(c);
    std::string n = needle;
    for (char &b : n)
        b = static_cast<char>(tolower(static_cast<unsigned char>(b)));
    const void *p = memmem(f.data(), f.size(), n.data(), n.size());
    return p ? static_cast<const char *>(p) - f.data() : -1;
}

// A cut a user might search for: no control byte, none of roff's
// backslashes; if `words`, mostly letters with a space or a mark here and
// there (no run of two).
bool wordy(const std::string &s, bool words = true) {
    size_t letters = 0;
    bool after_other = false;
    for (unsigned char b : s) {
        if (b < 0x20 || b == 0x7F || b == '\\')
            return false;
        if (!words)
            continue;
        const bool letter = isalpha(b) != 0;
        if (!letter && after_other)
            return false;
        letters += letter;
        after_other = !letter;
    }
    return !words || letters > s.size() / 2;
}

// The needle for the record, bytes from 0x80 up in hex.
std::string shown(const std::string &s) {
    std::string out;
    char hex[8];
    for (unsigned char b : s) {
        snprintf(hex, sizeof hex, b < 0x80 ? "%c" : "\\x%02X", b);
        out += hex;
    }
    return out;
}

// kind: "cut-absent" (m bytes of the text with the middle one changed,
// found nowhere), "high-first" (the same, beginning with a letter from 0x80
// up), "rare-absent" (a word of rare letters, found nowhere), "early" (m
// bytes of the text first found within its first 260 bytes).
Needle make_needle(const Corpus &c, const std::string &kind, size_t m) {
    static std::map<std::string, Needle> cache;
    const std::string key = std::string(c.name) + "/" + kind + "/" + std::to_string(m);
    auto hit = cache.find(key);
    if (hit != cache.end())
        return hit->second;
    InLocale in(c.locale);
    Needle nd;
    const std::string text = c.text(biggest);
    if (text.size() < (64u << 10)) {
        nd.error = c.missing;
    } else if (kind == "rare-absent") {
        static const char *const rare[] = {"jynx", "Quixotic", "Quixotic zephyrs",
                                           "Quixotic zephyrs vex big jackdaw"};
        for (const char *r : rare)
            if (strlen(r) == m)
                nd.bytes = r;
        if (first_at(c, nd.bytes) >= 0)
            nd.error = "the rare needle \"" + nd.bytes + "\" is in the text";
    } else if (kind == "early") {
        // From a start that grows with m, the first cut that is found there
        // first and ends within 260 bytes.
        for (size_t at = m == 4 ? 34 : m == 8 ? 64 : m == 16 ? 128 : 200; at + m <= 260; ++at) {
            const std::string cut = text.substr(at, m);
            if (isalpha(static_cast<unsigned char>(cut[0])) && wordy(cut, false) &&
                first_at(c, cut) == static_cast<ptrdiff_t>(at)) {
                nd.bytes = cut;
                nd.at = static_cast<ptrdiff_t>(at);
                break;
            }
        }
        if (nd.bytes.empty())
            nd.error = "no cut of the text's first 260 bytes is found there first";
    } else {
        // From a third of the way into the first 64 KiB (every size holds
        // it), the first wordy cut that begins as asked and is
        // found nowhere with its middle byte changed.
        const bool high = kind == "high-first";
        for (size_t at = 20000; nd.bytes.empty() && at + m <= (64u << 10); ++at) {
            const unsigned char first = static_cast<unsigned char>(text[at]);
            if (!isalpha(first) || (first >= 0x80) != high)
                continue;
            std::string cut = text.substr(at, m);
            if (!wordy(cut))
                continue;
            for (char q : {'q', 'x', 'z', 'j'}) {
                if (tolower(static_cast<unsigned char>(cut[m / 2])) == q)
                    continue;
                cut[m / 2] = q;
                if (first_at(c, cut) < 0) {
                    nd.bytes = cut;
                    break;
                }
            }
        }
        if (nd.bytes.empty())
            nd.error = "no cut of the text could be made absent";
    }
    fprintf(stderr, "%s needle: \"%s\"%s\n", key.c_str(), shown(nd.bytes).c_str(),
            nd.error.empty() ? "" : " (none)");
    return cache[key] = nd;
}

// Runs fn (text, needle) -> offset or -1 over the text; the row fails
// visibly where the text is missing or the answer is wrong.
template <class Fn>
void on_text(benchmark::State &st, const Corpus &c, size_t size, const Needle &nd, Fn fn) {
    if (!nd.error.empty()) {
        st.SkipWithError(nd.error.c_str());
        return;
    }
    const std::string text = c.text(size);
    InLocale in(c.locale);
    if (fn(text, nd.bytes) != nd.at) {
        st.SkipWithError("the answer differs from the folded text's");
        return;
    }
    for (auto _ : st)
        benchmark::DoNotOptimize(fn(text, nd.bytes));
    const size_t scanned = nd.at < 0 ? text.size() : static_cast<size_t>(nd.at) + nd.bytes.size();
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * scanned));
}

#if TOVAN_BENCH_HYPERSCAN
// The needle as Hyperscan's pattern for the locale in use: ASCII case is
// Hyperscan's own (a caseless literal); where the locale folds a byte from
// 0x80 up, each such byte becomes the class of its cases.
hs_database_t *hs_needle(const std::string &needle, std::string *error) {
    bool high = false;
    for (unsigned char b : needle)
        high |= b >= 0x80 && (toupper(b) != b || tolower(b) != b);
    hs_database_t *db = nullptr;
    hs_compile_error_t *err = nullptr;
    hs_error_t rc;
    if (!high) {
        rc = hs_compile_lit(needle.data(), HS_FLAG_CASELESS | HS_FLAG_SINGLEMATCH, needle.size(), HS_MODE_BLOCK,
                            nullptr, &db, &err);
    } else {
        std::string re;
        char hex[8];
        for (unsigned char b : needle) {
            const unsigned char cases[] = {b, static_cast<unsigned char>(toupper(b)),
                                           static_cast<unsigned char>(tolower(b))};
            re += '[';
            for (unsigned char k : cases) {
                snprintf(hex, sizeof hex, "\\x%02x", k);
                re += hex;
            }
            re += ']';
        }
        rc = hs_compile(re.c_str(), HS_FLAG_SINGLEMATCH, HS_MODE_BLOCK, nullptr, &db, &err);
    }
    if (rc != HS_SUCCESS) {
        *error = err ? err->message : "hs_compile failed";
        hs_free_compile_error(err);
        return nullptr;
    }
    return db;
}
#endif

// Real text against the peers that compile a needle first (the compiling
// is not timed): needles cut from the text and made absent, rare ones,
// ones found at once, and Latin-9 text with needles beginning from 0x80 up;
// memchr() over the same buffer is the floor a scan can reach.
void real_text_benchmarks() {
    struct Row {
        const Corpus *corpus;
        const char *kind;
    };
    static const Row rows[] = {{&english, "cut-absent"},
                               {&english, "rare-absent"},
                               {&english, "early"},
                               {&latin9, "high-first"},
                               {&latin9, "cut-absent"}};
    for (size_t size : {size_t{64} << 10, size_t{1} << 20, size_t{16} << 20}) {
        for (const Corpus *c : {&english, &latin9}) {
            const std::string floor = std::string("stristrn/") + c->name + "/" + size_name(size) + "/memchr";
            add(floor, [c, size](benchmark::State &st) {
                Needle none;
                none.bytes = "\x01";  // no text of the machine holds it
                on_text(st, *c, size, none, [](const std::string &t, const std::string &n) -> ptrdiff_t {
                    const void *p = memchr(t.data(), n[0], t.size());
                    return p ? static_cast<const char *>(p) - t.data() : -1;
                });
            });
        }
        for (const Row &row : rows) {
            for (size_t m : {size_t{4}, size_t{8}, size_t{16}, size_t{32}}) {
                const std::string kind = row.kind;
                const std::string base = std::string("stristrn/") + row.corpus->name + "/" + size_name(size) +
                                         "/" + kind + "/" + std::to_string(m) + "B/";
                add(base + "tovan", [cp = row.corpus, kind, m, size](benchmark::State &st) {
                    on_text(st, *cp, size, make_needle(*cp, kind, m),
                            [](const std::string &t, const std::string &n) -> ptrdiff_t {
                                const char *p = stristrn(t.c_str(), n.c_str(), n.size());
                                return p ? p - t.c_str() : -1;
                            });
                });
                std::vector<std::string> peers;
#if TOVAN_BENCH_HYPERSCAN
                peers.push_back(base + "hs_scan");
                add(base + "hs_scan", [cp = row.corpus, kind, m, size](benchmark::State &st) {
                    const Corpus &c = *cp;
                    const Needle nd = make_needle(c, kind, m);
                    std::string error = nd.error;
                    hs_database_t *db = nullptr;
                    if (error.empty()) {
                        InLocale in(c.locale);
                        db = hs_needle(nd.bytes, &error);
                    }
                    if (!db) {
                        st.SkipWithError(error.c_str());
                        return;
                    }
                    hs_scratch_t *scratch = nullptr;
                    hs_alloc_scratch(db, &scratch);
                    on_text(st, c, size, nd,
                            [db, scratch](const std::string &t, const std::string &n) -> ptrdiff_t {
                                unsigned long long end = 0;
                                hs_scan(
                                    db, t.data(), static_cast<unsigned>(t.size()), 0, scratch,
                                    [](unsigned, unsigned long long, unsigned long long to, unsigned, void *ctx) {
                                        *static_cast<unsigned long long *>(ctx) = to;
                                        return 1;
                                    },
                                    &end);
                                return end ? static_cast<ptrdiff_t>(end - n.size()) : -1;
                            });
                    hs_free_scratch(scratch);
                    hs_free_database(db);
                });
#endif
#if TOVAN_BENCH_PCRE2
                peers.push_back(base + "pcre2_jit");
                add(base + "pcre2_jit", [cp = row.corpus, kind, m, size](benchmark::State &st) {
                    const Corpus &c = *cp;
                    const Needle nd = make_needle(c, kind, m);
                    if (!nd.error.empty()) {
                        st.SkipWithError(nd.error.c_str());
                        return;
                    }
                    InLocale in(c.locale);
                    const uint8_t *tables = pcre2_maketables(nullptr);
                    pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
                    pcre2_set_character_tables(cc, tables);
                    int err;
                    PCRE2_SIZE at;
                    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(nd.bytes.data()), nd.bytes.size(),
                                                   PCRE2_CASELESS | PCRE2_LITERAL, &err, &at, cc);
                    if (re && pcre2_jit_compile(re, PCRE2_JIT_COMPLETE) == 0) {
                        pcre2_match_data *md = pcre2_match_data_create_from_pattern(re, nullptr);
                        on_text(st, c, size, nd, [re, md](const std::string &t, const std::string &) -> ptrdiff_t {
                            if (pcre2_jit_match(re, reinterpret_cast<PCRE2_SPTR>(t.data()), t.size(), 0, 0, md,
                                                nullptr) < 0)
                                return -1;
                            return static_cast<ptrdiff_t>(pcre2_get_ovector_pointer(md)[0]);
                        });
                        pcre2_match_data_free(md);
                    } else {
                        st.SkipWithError("pcre2 compile failed");
                    }
                    pcre2_code_free(re);
                    pcre2_compile_context_free(cc);
                    pcre2_maketables_free(nullptr, tables);
                });
#endif
                goal_fastest(base + "tovan", peers, 1.0);
                for (const std::string &p : peers)
                    show(base + "tovan", p);
                const std::string floor =
                    std::string("stristrn/") + row.corpus->name + "/" + size_name(size) + "/memchr";
                if (kind == "rare-absent") {
                    if (size == (64u << 10))
                        goal(base + "tovan", floor, 2.0);
                    else
                        show(base + "tovan", floor);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- whitespace

void space_benchmarks() {
    static const char ws[] = " \t\n\v\f\r";
    for (const char *loc : locales) {
        for (size_t n : {size_t{16}, size_t{64}, size_t{256}, size_t{4096}, size_t{65536}}) {
            const std::string sp = "strspace/" + size_name(n) + "/" + loc + "/";
            auto scan = [n, loc](benchmark::State &st, auto fn) {
                const std::string s = letters(n);
                InLocale in(loc);
                for (auto _ : st)
                    benchmark::DoNotOptimize(fn(s.c_str()));
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
            };
            add(sp + "tovan",
                [scan](benchmark::State &st) { scan(st, [](const char *s) { return strspace(s); }); });
            add(sp + "strcspn",
                [scan](benchmark::State &st) { scan(st, [](const char *s) { return s + strcspn(s, ws); }); });
            add(sp + "loop",
                [scan](benchmark::State &st) { scan(st, [](const char *s) { return loop_strspace(s); }); });
            if (n >= 64)
                goal(sp + "tovan", sp + "strcspn", 1.1);
            else
                goal(sp + "tovan", sp + "loop", 1.0);

            const std::string sk = "_skipspace/" + size_name(n) + "/" + loc + "/";
            auto skip = [n, loc](benchmark::State &st, auto fn) {
                std::string s(n, ' ');
                for (size_t i = 0; i < n; i += 7)
                    s[i] = '\t';
                s += 'x';
                InLocale in(loc);
                for (auto _ : st)
                    benchmark::DoNotOptimize(fn(s.c_str()));
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
            };
            add(sk + "tovan",
                [skip](benchmark::State &st) { skip(st, [](const char *s) { return _skipspace(s, nullptr); }); });
            add(sk + "strspn",
                [skip](benchmark::State &st) { skip(st, [](const char *s) { return s + strspn(s, ws); }); });
            add(sk + "loop",
                [skip](benchmark::State &st) { skip(st, [](const char *s) { return loop_skipspace(s); }); });
            if (n >= 64)
                goal(sk + "tovan", sk + "strspn", n == 64 ? 1.3 : 1.1);
            else
                goal(sk + "tovan", sk + "loop", 1.0);

            // The same run with a stop set of 1 to 4 bytes that never
            // occur in it: what the stop set costs when it does not stop.
            if (n > 256)
                continue;
            for (const char *stop : {"\n", "\r\n", "\r\n\f", "\r\n\f\v"}) {
                const std::string st_name =
                    "_skipspace/stop" + std::to_string(strlen(stop)) + "/" + size_name(n) + "/" + loc + "/tovan";
                add(st_name, [skip, stop](benchmark::State &st) {
                    skip(st, [stop](const char *s) { return _skipspace(s, stop); });
                });
                goal(st_name, sk + "tovan", 1.5);
            }
        }
        const std::string ch = std::string("chopspace/16B/") + loc + "/";
        auto chop = [loc](benchmark::State &st, auto fn) {
            char line[17];
            InLocale in(loc);
            for (auto _ : st) {
                memcpy(line, "  key = value \r\n", 17);
                benchmark::DoNotOptimize(fn(line));
            }
        };
        add(ch + "tovan", [chop](benchmark::State &st) { chop(st, [](char *s) { return chopspace(s); }); });
        add(ch + "loop", [chop](benchmark::State &st) { chop(st, [](char *s) { return loop_chopspace(s); }); });
        goal(ch + "tovan", ch + "loop", 1.0);
    }
}

// ---------------------------------------------------------------- formatting

using asprintf_fn = int (*)(char **, const char *, ...);

asprintf_fn glibc_asprintf() {
    void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void *fn = libc ? dlsym(libc, "asprintf") : nullptr;
    if (!fn) {
        fprintf(stderr, "glibc's asprintf not found\n");
        abort();
    }
    return reinterpret_cast<asprintf_fn>(fn);
}

void format_benchmarks() {
    // The same append into the same room, fitting (256 B) and refused (16 B).
    for (size_t room : {size_t{256}, size_t{16}}) {
        const std::string base = std::string("vstrcatf/") + (room > 16 ? "fits" : "refused") + "/";
        add(base + "tovan", [room](benchmark::State &st) {
            char buf[256] = "entry: ";
            size_t total;
            for (auto _ : st) {
                buf[7] = '\0';
                benchmark::DoNotOptimize(support::append(buf, room, &total, "%s=%d (%s)", "value", 12345, "ok"));
                benchmark::ClobberMemory();
            }
        });
        add(base + "snprintf", [room](benchmark::State &st) {
            char buf[256] = "entry: ";
            for (auto _ : st) {
                buf[7] = '\0';
                benchmark::DoNotOptimize(snprintf(buf + 7, room - 7, "%s=%d (%s)", "value", 12345, "ok"));
                benchmark::ClobberMemory();
            }
        });
        goal(base + "tovan", base + "snprintf", 1.05);
    }

    for (size_t n : {size_t{16}, size_t{64}, size_t{256}}) {
        const std::string base = "asprintf/" + size_name(n) + "/";
        auto run = [n](benchmark::State &st, asprintf_fn fn) {
            const std::string word(n - 6, 'w');
            for (auto _ : st) {
                char *out;
                benchmark::DoNotOptimize(fn(&out, "%s %05d", word.c_str(), 42));
                free(out);
            }
        };
        add(base + "tovan", [run](benchmark::State &st) { run(st, &asprintf); });
        add(base + "glibc", [run](benchmark::State &st) { run(st, glibc_asprintf()); });
        goal(base + "tovan", base + "glibc", 1.25);
    }
}

// ---------------------------------------------------------------- matching

std::vector<std::string> names() {
    static const char *const stems[] = {"report", "Report", "data", "img",     "IMG",   "notes",
                                        "final",  "backup", "log",  "summary", "draft", "photo"};
    static const char *const exts[] = {".txt", ".TXT", ".csv", ".jpg", ".doc", ".md", ".tar.gz", ".log"};
    std::mt19937 rng(42);
    std::vector<std::string> out;
    while (out.size() < 4000) {
        std::string s = stems[rng() % 12];
        const int parts = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < parts; ++i) {
            s += "_-."[rng() % 3];
            if (rng() % 2)
                s += stems[rng() % 12];
            else
                s += std::to_string(rng() % 100000);
        }
        s += exts[rng() % 8];
        if (s.size() >= 10 && s.size() <= 64)
            out.push_back(s);
    }
    return out;
}

const char *const patterns[] = {
    "*.txt", "report*", "img_????.jpg", "*final*.doc", "data?*.csv", "*backup*2024*.tar.gz", "*_*_*.log"};

// The same patterns in fnmatch's syntax (our '?' is its "?*") and in SQLite's
// LIKE syntax ('*' is '%', '?' is "_%", literal '_' and '%' escaped).
std::string to_fnmatch(const char *p) {
    std::string out;
    for (; *p; ++p)
        out += *p == '?' ? std::string("?*") : std::string(1, *p);
    return out;
}
std::string to_like(const char *p) {
    std::string out;
    for (; *p; ++p) {
        if (*p == '*')
            out += '%';
        else if (*p == '?')
            out += "_%";
        else if (*p == '_' || *p == '%' || *p == '\\')
            out += std::string("\\") + *p;
        else
            out += *p;
    }
    return out;
}

void match_benchmarks() {
    for (const char *loc : locales) {
        const std::string base = std::string("stripat/names/") + loc + "/";
        auto run = [loc](benchmark::State &st, auto fn, auto translate) {
            const std::vector<std::string> all = names();
            std::vector<std::string> pats;
            for (const char *p : patterns)
                pats.push_back(translate(p));
            InLocale in(loc);
            long fits = 0;
            for (auto _ : st)
                for (const std::string &p : pats)
                    for (const std::string &s : all)
                        fits += fn(s.c_str(), p.c_str()) == 0;
            benchmark::DoNotOptimize(fits);
            st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * all.size() * pats.size()));
            st.counters["fits"] = static_cast<double>(fits) / static_cast<double>(st.iterations());
        };
        auto same = [](const char *p) { return std::string(p); };
        add(base + "tovan", [run, same](benchmark::State &st) {
            run(
                st, [](const char *s, const char *p) { return stripat(s, p); }, same);
        });
        add(base + "fnmatch", [run](benchmark::State &st) {
            run(
                st, [](const char *s, const char *p) { return fnmatch(p, s, FNM_CASEFOLD); }, to_fnmatch);
        });
        add(base + "sqlite3_strlike", [run](benchmark::State &st) {
            run(
                st, [](const char *s, const char *p) { return sqlite3_strlike(p, s, '\\'); }, to_like);
        });
        if (strcmp(loc, "C") == 0) {
            goal(base + "tovan", base + "fnmatch", 0.8);
            goal(base + "tovan", base + "sqlite3_strlike", 0.8);
        } else {
            goal(base + "tovan", base + "fnmatch", 0.2);
        }
    }

    // Patterns people type, each against every real file name, one call a
    // name.  fnmatch() is held to its C-locale speed: in a multibyte locale
    // it converts to wide characters and is slower by far.
    static const char *const everyday[] = {"*.so*",  "lib*.so.*", "readme*", "*-dev*", "*.h",
                                           "*.py",   "*.txt",     "*.gz",    "*test*", "changelog*",
                                           "*.html", "makefile",  "*.conf"};
    for (const char *loc : locales) {
        for (const char *pat : everyday) {
            const std::string base = std::string("stripat/files/") + pat + "/" + loc + "/";
            auto each_name = [loc, pat](benchmark::State &st, auto fn, auto translate) {
                const std::vector<const char *> &all = file_names();
                const std::string p = translate(pat);
                InLocale in(loc);
                over(st, all, "no file names under /usr",
                     [&fn, &p](const char *s) { return fn(s, p.c_str()) == 0; });
            };
            add(base + "tovan", [each_name](benchmark::State &st) {
                each_name(
                    st, [](const char *s, const char *p) { return stripat(s, p); },
                    [](const char *p) { return std::string(p); });
            });
            add(base + "sqlite3_strlike", [each_name](benchmark::State &st) {
                each_name(
                    st, [](const char *s, const char *p) { return sqlite3_strlike(p, s, '\\'); }, to_like);
            });
            goal(base + "tovan", base + "sqlite3_strlike", 1.0);
            if (strcmp(loc, "C") == 0) {
                add(base + "fnmatch", [each_name](benchmark::State &st) {
                    each_name(
                        st, [](const char *s, const char *p) { return fnmatch(p, s, FNM_CASEFOLD); }, to_fnmatch);
                });
                goal(base + "tovan", base + "fnmatch", 0.7);
            }
        }
    }

    // (a*)^k b against a^n: answers no, at any k, in time linear in n.
    for (int k : {1, 4, 14}) {
        std::string pat;
        for (int i = 0; i < k; ++i)
            pat += "a*";
        pat += 'b';
        for (size_t n : {size_t{1024}, size_t{4096}}) {
            const std::string base = "stripat/adversarial/k" + std::to_string(k) + "/" + size_name(n) + "/";
            auto run = [n, pat](benchmark::State &st, auto fn) {
                const std::string text(n, 'a');
                InLocale in("C");
                for (auto _ : st)
                    benchmark::DoNotOptimize(fn(text.c_str(), pat.c_str()));
                st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
            };
            add(base + "tovan", [run](benchmark::State &st) {
                run(st, [](const char *s, const char *p) { return stripat(s, p); });
            });
            add(base + "fnmatch", [run](benchmark::State &st) {
                run(st, [](const char *s, const char *p) { return fnmatch(p, s, FNM_CASEFOLD); });
            });
            goal(base + "tovan", base + "fnmatch", 1.5);
        }
        const std::string prefix = "stripat/adversarial/k" + std::to_string(k) + "/";
        goal(prefix + "4KiB/tovan", prefix + "1KiB/tovan", 5.0);
    }

    // Fourteen star segments and one that is never found, over 100,000 bytes:
    // trying every combination of candidates would take some 10^56 calls.
    const std::string x14y = "stripat/adversarial/x14y/100000B/";
    auto run = [](benchmark::State &st, auto fn) {
        const std::string text(100000, 'x');
        std::string pat;
        for (int i = 0; i < 14; ++i)
            pat += "*x";
        pat += "*y";
        InLocale in("C");
        for (auto _ : st)
            benchmark::DoNotOptimize(fn(text.c_str(), pat.c_str()));
        st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
    };
    add(x14y + "tovan",
        [run](benchmark::State &st) { run(st, [](const char *s, const char *p) { return stripat(s, p); }); });
    add(x14y + "fnmatch", [run](benchmark::State &st) {
        run(st, [](const char *s, const char *p) { return fnmatch(p, s, FNM_CASEFOLD); });
    });
    goal(x14y + "tovan", x14y + "fnmatch", 1.5);

    // A star segment of 4 KiB, cut from the text with its last byte changed,
    // searched for in 1 MiB of prose: never found.
    const std::string long_segment = "stripat/segment-4KiB/1MiB/";
    auto segment = [](benchmark::State &st, auto fn) {
        const std::string text = prose(1 << 20);
        std::string pat = "*" + text.substr(1000, 4096) + "*";
        pat[4096] = 'z';
        InLocale in("C");
        for (auto _ : st)
            benchmark::DoNotOptimize(fn(text.c_str(), pat.c_str()));
        st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
    };
    add(long_segment + "tovan", [segment](benchmark::State &st) {
        segment(st, [](const char *s, const char *p) { return stripat(s, p); });
    });
    add(long_segment + "fnmatch", [segment](benchmark::State &st) {
        segment(st, [](const char *s, const char *p) { return fnmatch(p, s, FNM_CASEFOLD); });
    });
    goal(long_segment + "tovan", long_segment + "fnmatch", 0.1);
}

}  // namespace

int main(int argc, char **argv) {
    search_benchmarks();
    big_text_benchmarks();
    real_text_benchmarks();
    space_benchmarks();
    format_benchmarks();
    match_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Ratios are only worth reading from a process held on one core.
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1)
        fprintf(stderr, "not pinned: run under taskset -c N for ratios worth reading\n");
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
