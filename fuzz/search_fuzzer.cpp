// SPDX-License-Identifier: MIT
// strichr and stristrn against plain loops, strings ending at an
// inaccessible page; some of them shaped against the linear scan.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <tovan.h>

#include "support/decoys.hpp"
#include "support/guard.hpp"
#include "support/reference.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static support::GuardedPage hay_page, needle_page;
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    fuzz::use_locale((control & 1) | (control >> 2) << 1);                             // bit 1 is taken
    const int c = static_cast<int>(in.byte()) | static_cast<int>((control & 2) << 7);  // low byte counts
    const size_t n = in.byte() % 24;
    // Repetitions: a haystack of some KiB and a needle of some hundred bytes
    // made of the input's few bytes, where candidates agree far into the
    // needle at many places and the scan hands over to the linear one.
    const unsigned repeat = in.byte();
    std::string needle = in.until_nul();
    std::string hay = in.rest();
    needle.resize(std::min<size_t>(needle.size(), 64));
    hay.resize(std::min<size_t>(strlen(hay.c_str()), 4000));
    if (repeat & 1 && !hay.empty()) {
        const size_t len = std::min<size_t>(4000, 64 + (repeat >> 1) * 32);
        const std::string unit = hay;
        while (hay.size() < len)
            hay += unit;
        hay.resize(len);
        if (repeat & 2 && !needle.empty()) {
            const std::string piece = needle;
            while (needle.size() < (repeat >> 2) * 8)
                needle += piece;
            needle += unit.substr(0, 1 + (repeat >> 5));  // often unlike the rest
            needle.resize(std::min<size_t>(needle.size(), 1000));
        }
    }

    if ((repeat & 3) == 2 && !needle.empty() && hay.size() >= 3) {
        // Against the linear scan: a spent budget, decoys, then windows at
        // the needle's period with one byte broken (support/decoys.hpp).
        const char other = support::other_capital(needle[0]);
        const size_t period = 1 + (repeat >> 2) % 8;
        const size_t length = 8 * period + static_cast<unsigned char>(hay[0]) % 120;
        const unsigned shape = static_cast<unsigned char>(hay[2]);
        const support::DecoyShape decoys{needle[0],
                                         other ? other : needle[0],
                                         period,
                                         length,
                                         (shape & 1) == 0,
                                         1 + (shape >> 1 & 1),
                                         1 + static_cast<unsigned char>(hay[1]) % (length + 2 * period)};
        support::build_decoys(decoys, needle, hay);
    }

    const char *h = hay_page.place(hay.c_str());
    const char *nd = needle_page.place(needle.c_str());
    FUZZ_CHECK(strichr(h, c) == reference::strichr(h, c));
    FUZZ_CHECK(stristrn(h, nd, n) == reference::stristrn(h, nd, n));
    FUZZ_CHECK(stristrn(h, nd, needle.size()) == reference::stristrn(h, nd, needle.size()));
    FUZZ_CHECK(stristrn(h, nd, needle.size() + 1) == reference::stristrn(h, nd, needle.size() + 1));
    return 0;
}
