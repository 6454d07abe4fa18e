// SPDX-License-Identifier: MIT
// The matcher against the exhaustive reference on small inputs, and against
// itself (bound against terminator) on any input; text and pattern end at
// an inaccessible page, the pattern without a terminator.
#include <stdint.h>
#include <string.h>

#include <tovan.h>

#include "support/guard.hpp"
#include "support/reference.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static support::GuardedPage text_page, pattern_page;
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    // Bits 1 to 7 choose the bound; the high ones double as the locale.
    fuzz::use_locale((control & 1) | (control >> 4) << 1);
    std::string text = in.until_nul();
    std::string pattern = in.rest();  // may hold NULs: the first one ends it
    text.resize(std::min<size_t>(text.size(), 4000));
    pattern.resize(std::min<size_t>(pattern.size(), 4000));

    // The bound: the pattern's whole length, shorter, or "however large".
    size_t bound = pattern.size();
    if (control & 2)
        bound = (control >> 2) % (pattern.size() + 1);
    else if (control & 4)
        bound = SIZE_MAX;

    const char *t = text_page.place(text.c_str());
    // Unterminated, ending at the guard, unless an unbounded read must stop
    // at a terminator.
    const std::string terminated = pattern + '\0';
    const char *p = bound == SIZE_MAX ? pattern_page.place_bytes(terminated.data(), terminated.size())
                                      : pattern_page.place_bytes(pattern.data(), pattern.size());
    const int got = stripatn(t, p, bound);
    FUZZ_CHECK(got == 0 || got == -1);

    // The same pattern cut at its bound and terminated fits the same texts.
    const std::string cut(pattern.c_str(), std::min(strlen(terminated.c_str()), bound));
    FUZZ_CHECK(stripat(t, cut.c_str()) == got);

    if (text.size() <= 12 && cut.size() <= 10)
        FUZZ_CHECK(reference::stripat_r(text.c_str(), cut.c_str(), cut.size(), 1) == got);
    return 0;
}
