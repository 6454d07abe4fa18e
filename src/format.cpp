// SPDX-License-Identifier: MIT
// All-or-nothing formatting into caller buffers, and into fresh heap blocks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "export.hpp"

namespace {

// Reported as the total when the formatter fails: no real length reaches it.
constexpr size_t failed_total = static_cast<size_t>(-1);

void report(size_t *total, size_t value) {
    if (total)
        *total = value;
}

// memchr(buf, 0, size): a short string's end is found before a call to
// memchr would have started (docs/performance.md).
const char *find_end(const char *buf, size_t size) {
    const size_t head = size < 16 ? size : 16;
    for (size_t i = 0; i < head; ++i)
        if (!buf[i])
            return buf + i;
    return size > head ? static_cast<const char *>(memchr(buf + head, '\0', size - head)) : nullptr;
}

}  // namespace

TOVAN_API int vstrcatf(char *buf, size_t size, size_t *total, const char *fmt, va_list ap) noexcept {
    if (!buf || size == 0) {
        const int n = vsnprintf(nullptr, 0, fmt, ap);
        report(total, n < 0 ? failed_total : static_cast<size_t>(n));
        return 0;
    }
    const char *end = find_end(buf, size);
    if (!end) {
        // No terminator within the buffer: repair it by cutting at its last
        // byte, and only measure, since there is no room to append into.
        const int n = vsnprintf(nullptr, 0, fmt, ap);
        buf[size - 1] = '\0';
        report(total, n < 0 ? failed_total : size - 1 + static_cast<size_t>(n));
        return 0;
    }
    const size_t len = static_cast<size_t>(end - buf);
    const size_t room = size - len;
    // One pass, straight into the free room; a refusal only costs restoring
    // the terminator over whatever cut piece (or failed partial text) landed.
    const int n = vsnprintf(buf + len, room, fmt, ap);
    if (n >= 0 && static_cast<size_t>(n) < room) {
        report(total, len + static_cast<size_t>(n));
        return n;
    }
    buf[len] = '\0';
    report(total, n < 0 ? failed_total : len + static_cast<size_t>(n));
    return 0;
}

TOVAN_API int strprintf(char *buf, size_t size, size_t *total, const char *fmt, ...) noexcept {
    if (buf && size)
        buf[0] = '\0';
    va_list ap;
    va_start(ap, fmt);
    const int n = vstrcatf(buf, size, total, fmt, ap);
    va_end(ap);
    return n;
}

TOVAN_API int asprintf(char **out, const char *fmt, ...) noexcept {
    *out = nullptr;
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    // Most texts are short: formatting once into the stack and copying is
    // much cheaper than a measuring pass and a second one.  Only a text that
    // does not fit is formatted again, into its block.
    char local[512];
    int n = vsnprintf(local, sizeof local, fmt, ap);
    va_end(ap);
    if (n >= 0) {
        const size_t len = static_cast<size_t>(n);
        char *block = static_cast<char *>(malloc(len + 1));
        if (!block) {
            n = -1;
        } else if (len < sizeof local) {
            memcpy(block, local, len + 1);
            *out = block;
        } else {
            n = vsnprintf(block, len + 1, fmt, again);
            if (n < 0)
                free(block);
            else
                *out = block;
        }
    }
    va_end(again);
    return n;
}
