// SPDX-License-Identifier: MIT
// strichr and stristrn against plain loops, strings ending at an
// inaccessible page.
#include <stdint.h>
#include <string.h>

#include <tovan.h>

#include "support/guard.hpp"
#include "support/reference.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static support::GuardedPage hay_page, needle_page;
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    fuzz::use_locale((control & 1) | (control >> 2) << 1);  // bit 1 is taken
    const int c = static_cast<int>(in.byte()) | static_cast<int>((control & 2) << 7);  // low byte counts
    const size_t n = in.byte() % 24;
    std::string needle = in.until_nul();
    std::string hay = in.rest();
    needle.resize(std::min<size_t>(needle.size(), 64));
    hay.resize(std::min<size_t>(strlen(hay.c_str()), 4000));

    const char *h = hay_page.place(hay.c_str());
    const char *nd = needle_page.place(needle.c_str());
    FUZZ_CHECK(strichr(h, c) == reference::strichr(h, c));
    FUZZ_CHECK(stristrn(h, nd, n) == reference::stristrn(h, nd, n));
    FUZZ_CHECK(stristrn(h, nd, needle.size()) == reference::stristrn(h, nd, needle.size()));
    return 0;
}
