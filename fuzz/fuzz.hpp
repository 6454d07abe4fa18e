// SPDX-License-Identifier: MIT
// Shared by the fuzzers: reading an input, choosing a locale, and placing
// strings against an inaccessible page.
#ifndef TOVAN_FUZZ_FUZZ_HPP
#define TOVAN_FUZZ_FUZZ_HPP

#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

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

// C or C.UTF-8 for the calling thread, by one bit of the input.
inline void use_locale(unsigned bit) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    static locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (!c || !utf8)
        abort();
    uselocale(bit ? utf8 : c);
}

// A failed check: say what, and crash so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what) {
    fprintf(stderr, "check failed: %s\n", what);
    abort();
}

#define FUZZ_CHECK(cond)            \
    do {                            \
        if (!(cond))                \
            ::fuzz::fail(#cond);    \
    } while (0)

}  // namespace fuzz

#endif
