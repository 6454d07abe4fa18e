// SPDX-License-Identifier: MIT
// Bytes placed so that the last one sits right before an inaccessible page:
// any read past it faults at once, with or without a sanitizer.
#ifndef TOVAN_TESTS_GUARD_HPP
#define TOVAN_TESTS_GUARD_HPP

#include <stddef.h>
#include <string.h>

namespace support {

class GuardedPage {
public:
    GuardedPage();
    ~GuardedPage();
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;

    // Copies len bytes (at most one page) to end `pad` bytes before the
    // guard, the pad filled with non-zero junk; returns the copy.
    char *place_bytes(const void *bytes, size_t len, size_t pad = 0);
    // Copies s with its terminator, followed by pad bytes of junk.
    char *place(const char *s, size_t pad = 0) { return place_bytes(s, strlen(s) + 1, pad); }

private:
    char *base_;
    size_t page_;
};

}  // namespace support

#endif
