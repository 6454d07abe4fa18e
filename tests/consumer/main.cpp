// SPDX-License-Identifier: MIT
// A C++ program against an installed or embedded tovan.  Its own inline and
// template code (std::string, placement new from <new>) is what the
// library's objects hold copies of too; built unoptimised, these are real
// functions, and the program must link and run with the library's.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <tovan.h>

namespace {

struct Name {
    std::string text;
    explicit Name(const char *s) : text(s) {}
};

}  // namespace

int main() {
    alignas(Name) unsigned char storage[sizeof(Name)];
    Name *name = new (storage) Name("  Report Final.TXT \n");
    std::vector<char> line(name->text.begin(), name->text.end());
    line.push_back('\0');
    const char *trimmed = chopspace(line.data());
    char buf[32];
    size_t total = 0;
    char *text = nullptr;
    const bool ok = trimmed != nullptr && stripat(trimmed, "report*.txt") == 0 &&
                    stristrn(trimmed, "FINAL", 5) == trimmed + 7 &&
                    strprintf(buf, sizeof buf, &total, "[%s]", trimmed) == 18 && total == 18 &&
                    std::string(buf) == "[Report Final.TXT]" && asprintf(&text, "%d", 42) == 2 &&
                    std::strcmp(text, "42") == 0;
    std::free(text);
    name->~Name();
    std::puts(ok ? "consumer (C++): ok" : "consumer (C++): wrong results");
    return ok ? 0 : 1;
}
