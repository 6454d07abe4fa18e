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
};
constexpr Generated generated[] = {
    {latin9, "de_DE", "ISO-8859-15", false},
    {turkish, "tr_TR", "ISO-8859-9", false},
    {greek, "el_GR", "ISO-8859-7", false},
    {maltese, "mt_MT", "ISO-8859-3", false},
    {nbsp_space, "nbsp_space", "ISO-8859-15", true},
    {many_spaces, "many_spaces", "ISO-8859-15", true},
    {quarter_spaces, "quarter_spaces", "ISO-8859-1", true},
    {odd_case, "odd_case_no_vt", "ISO-8859-1", true},
};

std::string locale_dir;

void remove_locale_dir() {
    if (locale_dir.empty())
        return;
    nftw(
        locale_dir.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// One private folder for the whole run, named by LOCPATH before any
// generated locale is asked for.
bool make_locale_dir(std::string &why) {
    if (!locale_dir.empty())
        return true;
    char tmpl[] = "/tmp/tovan-locales-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why = "mkdtemp failed";
        return false;
    }
    locale_dir = tmpl;
    atexit(remove_locale_dir);
    setenv("LOCPATH", locale_dir.c_str(), 1);
    return true;
}

bool run_localedef(const Generated &g, std::string &why) {
    const std::string out = locale_dir + "/" + g.name;
    const std::string source = g.ours ? std::string(TOVAN_TEST_LOCALE_SOURCES "/") + g.source : g.source;
    const char *argv[] = {"localedef", "-c", "-i", source.c_str(), "-f", g.charmap, out.c_str(), nullptr};
    // localedef's warnings (categories a test source leaves out) are noise.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "localedef", &quiet, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        why = "cannot run localedef";
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit 1 means warnings only; the files are written (-c) and usable.
    struct stat st;
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 || stat((out + "/LC_CTYPE").c_str(), &st) != 0) {
        why = "localedef -i " + source + " -f " + g.charmap + " failed";
        return false;
    }
    return true;
}

}  // namespace

locale_t get_locale(const char *name, std::string *why) {
    static std::mutex mutex;
    // Kept for the whole run (and reachable, for the leak checker).
    static auto *made = new std::map<std::string, locale_t>;

    std::lock_guard<std::mutex> lock(mutex);
    auto it = made->find(name);
    if (it != made->end())
        return it->second;
    std::string reason;
    for (const Generated &g : generated)
        if (strcmp(g.name, name) == 0 && !(make_locale_dir(reason) && run_localedef(g, reason))) {
            if (why)
                *why = reason;
            return nullptr;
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
