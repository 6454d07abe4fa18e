// SPDX-License-Identifier: MIT
// Shared by the fuzzers: reading an input, choosing a locale, and failing
// a check so that the fuzzer keeps the input (guard pages are in
// support/guard.hpp).
#ifndef TOVAN_FUZZ_FUZZ_HPP
#define TOVAN_FUZZ_FUZZ_HPP

#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "support/locales.hpp"

namespace fuzz {

// Consumes an input front to back; reads past the end give zeros.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    unsigned byte() { return p_ < end_ ? *p_++ : 0; }
    // Bytes up to the next NUL (consumed, not returned) or the end.
    std::string until_nul() {
        std::string s;
        while (p_ < end_ && *p_)
            s += static_cast<char>(*p_++);
        if (p_ < end_)
            ++p_;
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(p_), static_cast<size_t>(end_ - p_));
        p_ = end_;
        return s;
    }

private:
    const uint8_t *p_, *end_;
};

// One of the tests' locales for the calling thread: C, C.UTF-8, the 8-bit
// ones the system ships and the hand-written ones (generated at first use).
// pick 0 is C and 1 is C.UTF-8; higher values go round the list.
inline void use_locale(unsigned pick) {
    const size_t count = sizeof support::all_locales / sizeof support::all_locales[0];
    const char *name = support::all_locales[pick % count];
    std::string why;
    locale_t loc = support::get_locale(name, &why);
    if (!loc) {
        fprintf(stderr, "locale %s: %s\n", name, why.c_str());
        abort();
    }
    uselocale(loc);
}

// A failed check: say what, and crash so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what) {
    fprintf(stderr, "check failed: %s\n", what);
    abort();
}

#define FUZZ_CHECK(cond)         \
    do {                         \
        if (!(cond))             \
            ::fuzz::fail(#cond); \
    } while (0)

}  // namespace fuzz

#endif
