// SPDX-License-Identifier: MIT
// _skipspace, strspace and chopspace against plain loops, including every
// byte chopspace writes; strings end at an inaccessible page.
#include <stdint.h>
#include <string.h>

#include <tovan.h>

#include "support/guard.hpp"
#include "support/reference.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static support::GuardedPage page, stop_page;
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    fuzz::use_locale((control & 1) | (control >> 2) << 1);  // bit 1 is taken
    std::string stop = in.until_nul();
    std::string s = in.rest();
    s.resize(std::min<size_t>(strlen(s.c_str()), 4000));
    stop.resize(std::min<size_t>(stop.size(), 16));

    const char *stop_set = control & 2 ? nullptr : stop_page.place(stop.c_str());
    const char *at = page.place(s.c_str());
    FUZZ_CHECK(_skipspace(at, stop_set) == reference::skipspace(at, stop_set));
    FUZZ_CHECK(strspace(at) == reference::strspace(at));

    std::string want = s;
    const size_t want_at = static_cast<size_t>(reference::chopspace(&want[0]) - want.c_str());
    char *buf = page.place(s.c_str());
    const char *got = chopspace(buf);
    // The trimmed string, the terminator written at its end, and every byte
    // after it as it was.
    FUZZ_CHECK(static_cast<size_t>(got - buf) == want_at);
    FUZZ_CHECK(memcmp(buf, want.c_str(), strlen(want.c_str()) + 1) == 0);
    const size_t kept = strlen(want.c_str());
    FUZZ_CHECK(kept == s.size() || memcmp(buf + kept + 1, s.c_str() + kept + 1, s.size() - kept) == 0);
    return 0;
}
