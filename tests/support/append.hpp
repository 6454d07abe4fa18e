// SPDX-License-Identifier: MIT
// vstrcatf() with the format's arguments given directly, as a caller of the
// va_list form writes it.
#ifndef TOVAN_TESTS_APPEND_HPP
#define TOVAN_TESTS_APPEND_HPP

#include <stdarg.h>
#include <stddef.h>

#include <tovan.h>

namespace support {

__attribute__((format(printf, 4, 5))) inline int append(char *buf, size_t size, size_t *total, const char *fmt,
                                                        ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = vstrcatf(buf, size, total, fmt, ap);
    va_end(ap);
    return n;
}

}  // namespace support

#endif
