// SPDX-License-Identifier: MIT
#include "guard.hpp"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace support {

// Maps two pages in one call, so that they are adjacent, then closes the second. Every copy is
// laid against that same boundary, so a later one overwrites an earlier.
GuardedPage::GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(static_cast<char *>(p) + page_, page_, PROT_NONE) != 0)
        abort();
    base_ = static_cast<char *>(p);
}

GuardedPage::~GuardedPage() { munmap(base_, 2 * page_); }

char *GuardedPage::place_bytes(const void *bytes, size_t len, size_t pad) {
    if (len + pad > page_)
        abort();
    // With a 4096-byte page, len 6 and pad 2 start at 4088.
    char *at = base_ + page_ - pad - len;
    memcpy(at, bytes, len);
    memset(at + len, 'J', pad);
    return at;
}

}  // namespace support
