// SPDX-License-Identifier: MIT
#include "locales.hpp"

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
#include <string>

#include <gtest/gtest.h>

extern char **environ;

namespace support {
namespace {

struct Generated {
    const char *name;
    const char *source;
    const char *charmap;
};
constexpr Generated generated[] = {
    {latin9, "de_DE", "ISO-8859-15"},
    {turkish, "tr_TR", "ISO-8859-9"},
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

bool run_localedef(const Generated &g, std::string &why) {
    const std::string out = locale_dir + "/" + g.name;
    const char *argv[] = {"localedef", "-c", "-i", g.source, "-f", g.charmap, out.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
        why = "cannot run localedef";
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit 1 means warnings only; the files are written (-c) and usable.
    struct stat st;
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 ||
        stat((out + "/LC_CTYPE").c_str(), &st) != 0) {
        why = "localedef failed for " + std::string(g.name);
        return false;
    }
    return true;
}

// Generates every 8-bit locale once, into a private folder named by LOCPATH.
bool generate(std::string &why) {
    char tmpl[] = "/tmp/tovan-locales-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why = "mkdtemp failed";
        return false;
    }
    locale_dir = tmpl;
    atexit(remove_locale_dir);
    for (const Generated &g : generated)
        if (!run_localedef(g, why))
            return false;
    setenv("LOCPATH", locale_dir.c_str(), 1);
    return true;
}

}  // namespace

locale_t get_locale(const char *name) {
    static std::mutex mutex;
    // Kept for the whole run (and reachable, for the leak checker).
    static auto *made = new std::map<std::string, locale_t>;
    static bool generated_ok = false;
    static std::string generate_error;
    static std::once_flag once;

    std::lock_guard<std::mutex> lock(mutex);
    bool needs_generation = false;
    for (const Generated &g : generated)
        needs_generation |= strcmp(g.name, name) == 0;
    if (needs_generation) {
        std::call_once(once, [] { generated_ok = generate(generate_error); });
        if (!generated_ok) {
            ADD_FAILURE() << generate_error;
            return nullptr;
        }
    }
    auto it = made->find(name);
    if (it != made->end())
        return it->second;
    locale_t loc = newlocale(LC_ALL_MASK, name, nullptr);
    if (!loc) {
        ADD_FAILURE() << "newlocale(" << name << ") failed";
        return nullptr;
    }
    made->emplace(name, loc);
    return loc;
}

LocaleScope::LocaleScope(const char *name) {
    if (locale_t loc = get_locale(name))
        previous_ = uselocale(loc);
}

LocaleScope::~LocaleScope() {
    if (previous_)
        uselocale(previous_);
}

}  // namespace support
