// SPDX-License-Identifier: MIT
#include "locales.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>

#ifndef TOVAN_TEST_LOCALE_SOURCES
#error "TOVAN_TEST_LOCALE_SOURCES must name the folder of the test locale sources"
#endif

extern char **environ;

namespace support {
namespace {

struct Generated {
    const char *name;
    const char *source;  // a locale the system ships, or a file of ours
    const char *charmap;
    bool ours;
    // The C library ships it compiled, which serves when localedef cannot
    // make it.  Made here all the same: under an emulator the shipped files
    // are in the machine's byte order, which may not be ours.
    bool shipped = false;
};
constexpr Generated generated[] = {
    {"C.UTF-8", "C", "UTF-8", false, true},
    {latin9, "de_DE", "ISO-8859-15", false},
    {turkish, "tr_TR", "ISO-8859-9", false},
    {greek, "el_GR", "ISO-8859-7", false},
    {maltese, "mt_MT", "ISO-8859-3", false},
    {nbsp_space, "nbsp_space", "ISO-8859-15", true},
    {last_space, "last_space", "ISO-8859-1", true},
    {controls_space, "controls_space", "ISO-8859-1", true},
    {del_space, "del_space", "ISO-8859-1", true},
    {many_spaces, "many_spaces", "ISO-8859-15", true},
    {quarter_spaces, "quarter_spaces", "ISO-8859-1", true},
    {odd_case, "odd_case_no_vt", "ISO-8859-1", true},
    {ascii_extras, "ascii_extras", "ISO-8859-1", true},
    {nul_space, "nul_space", "ISO-8859-1", true},
    {nul_nbsp_space, "nul_nbsp_space", "ISO-8859-1", true},
    {no_space, "no_space", "ISO-8859-1", true},
    {nul_case, "nul_case", "ISO-8859-1", true},
    {x_lower_nul, "x_lower_nul", "ISO-8859-1", true},
    {ff_upper_y, "ff_upper_y", "ISO-8859-1", true},
    {shifted_space, "shifted_space", "ISO-8859-1", true},
    {paren_space, "paren_space", "ISO-8859-1", true},
    {m_upper_amp, "m_upper_amp", "ISO-8859-1", true},
};

std::string locale_dir;

void remove_locale_dir() {
    if (locale_dir.empty())
        return;
    nftw(
        locale_dir.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

constexpr size_t generated_count = sizeof generated / sizeof generated[0];

// localedef writes its files in the byte order asked for, and this program
// reads them in its own, which differs from the machine's that runs
// localedef when the program runs under an emulator.
constexpr const char *byte_order =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    "--big-endian";
#else
    "--little-endian";
#endif

// Starts localedef on source and charmap, writing out, quietly (a test
// source leaves categories out, which localedef warns about); -1 if it could
// not be started.
pid_t start_localedef(const std::string &source, const char *charmap, const std::string &out) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"localedef", byte_order, "-c",        "-i",   source.c_str(),
                          "-f",        charmap,    out.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "localedef", &quiet, nullptr, const_cast<char **>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

// Waits for localedef; true if it wrote the locale out (exit 1 means
// warnings only: with -c the files are written and usable).
bool localedef_wrote(pid_t pid, const std::string &out) {
    int status = 0;
    waitpid(pid, &status, 0);
    struct stat st;
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 && stat((out + "/LC_CTYPE").c_str(), &st) == 0;
}

// Every generated locale at once, into one private folder for the whole
// run, named by LOCPATH: the localedef runs overlap, so the first test that
// needs one waits for the slowest alone.  why[i] is empty when the i-th
// locale was written.
void generate_all(std::string (&why)[generated_count]) {
    char tmpl[] = "/tmp/tovan-locales-XXXXXX";
    if (!mkdtemp(tmpl)) {
        for (std::string &w : why)
            w = "mkdtemp failed";
        return;
    }
    locale_dir = tmpl;
    atexit(remove_locale_dir);
    setenv("LOCPATH", locale_dir.c_str(), 1);

    pid_t pids[generated_count];
    std::string sources[generated_count];
    for (size_t i = 0; i < generated_count; ++i) {
        const Generated &g = generated[i];
        sources[i] = g.ours ? std::string(TOVAN_TEST_LOCALE_SOURCES "/") + g.source : g.source;
        pids[i] = start_localedef(sources[i], g.charmap, locale_dir + "/" + g.name);
        if (pids[i] < 0)
            why[i] = "cannot run localedef";
    }
    for (size_t i = 0; i < generated_count; ++i) {
        if (pids[i] >= 0 && !localedef_wrote(pids[i], locale_dir + "/" + generated[i].name))
            why[i] = "localedef -i " + sources[i] + " -f " + generated[i].charmap + " failed";
    }
}

}  // namespace

locale_t get_locale(const char *name, std::string *why) {
    static std::mutex mutex;
    // Kept for the whole run (and reachable, for the leak checker).
    static auto *made = new std::map<std::string, locale_t>;
    static bool generated_once = false;
    static std::string generate_errors[generated_count];

    std::lock_guard<std::mutex> lock(mutex);
    auto it = made->find(name);
    if (it != made->end())
        return it->second;
    for (size_t i = 0; i < generated_count; ++i) {
        if (strcmp(generated[i].name, name) != 0)
            continue;
        if (!generated_once) {
            generate_all(generate_errors);
            generated_once = true;
        }
        if (!generate_errors[i].empty() && !generated[i].shipped) {
            if (why)
                *why = generate_errors[i];
            return nullptr;
        }
    }
    locale_t loc = newlocale(LC_ALL_MASK, name, nullptr);
    if (!loc) {
        if (why)
            *why = "newlocale(" + std::string(name) + ") failed";
        return nullptr;
    }
    made->emplace(name, loc);
    return loc;
}

LocaleScope::LocaleScope(const char *name) {
    if (locale_t loc = get_locale(name, &why_))
        previous_ = uselocale(loc);
}

LocaleScope::~LocaleScope() {
    if (previous_)
        uselocale(previous_);
}

}  // namespace support

// glibc's newlocale() builds a search path from LOCPATH, set above, and
// never frees it.  LeakSanitizer takes its suppressions from this function
// as well as from LSAN_OPTIONS, so that every program built with these
// helpers, a fuzzer run by hand on a corpus folder included, passes that
// leak by without an environment of its own.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
