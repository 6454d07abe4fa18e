// SPDX-License-Identifier: MIT
// A block allocator that can keep trying and can clear.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "export.hpp"

namespace {

// A lasting shortage must not turn into a core spinning at full speed: the
// first repetitions go at once, later ones wait a little longer each time, up
// to a few milliseconds.
class Backoff {
public:
    void wait() {
        if (++tries_ <= immediate_tries)
            return;
        const timespec pause{0, pause_ns_};
        nanosleep(&pause, nullptr);
        pause_ns_ = pause_ns_ * 2 > max_pause_ns ? max_pause_ns : pause_ns_ * 2;
    }

private:
    static constexpr unsigned immediate_tries = 8;
    static constexpr long max_pause_ns = 4 * 1000 * 1000;
    unsigned tries_ = 0;
    long pause_ns_ = 50 * 1000;
};

// malloc(size) or realloc(block, size), repeated while it fails and retry is
// set.  A failed realloc leaves the block the caller's, so repeating on it is
// sound.
void *obtain(void *block, size_t size, int retry) {
    // No object may span more than PTRDIFF_MAX bytes, so no allocator will
    // ever meet such a request: repeating it would never end.
    if (size > size_t{PTRDIFF_MAX}) {
        errno = ENOMEM;
        return nullptr;
    }
    Backoff backoff;
    for (;;) {
        void *p = block ? realloc(block, size) : malloc(size);
        if (p || !retry)
            return p;
        backoff.wait();
    }
}

}  // namespace

TOVAN_API void *MemMallocEx(void *block, size_t size, size_t *size_out, int retry, int clear) noexcept {
    void *p;
    if (block && size == 0) {
        // realloc(block, 0) frees the block and returns NULL here, which would
        // read as a failure and leave a freed block to retry on.  A fresh
        // minimal block replaces it instead, so NULL keeps one meaning.
        p = obtain(nullptr, 0, retry);
        if (p)
            free(block);
    } else {
        p = obtain(block, size, retry);
    }
    if (!p)
        return nullptr;
    if (size_out)
        *size_out = size;
    // A resized block is never cleared, not even the part the resize added.
    if (clear && !block)
        memset(p, 0, size);
    return p;
}
