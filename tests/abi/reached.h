/* SPDX-License-Identifier: MIT */
/* Which asprintf a call from the including file reaches, told by behaviour:
 * this library's sets *out to NULL when formatting fails, glibc's leaves it
 * alone.  In the C locale U+0100 cannot be encoded for %ls, so formatting
 * fails.  Compiled without fortification, so that the call is a plain one. */
#ifndef TOVAN_TESTS_ABI_REACHED_H
#define TOVAN_TESTS_ABI_REACHED_H

#include <stdio.h>

static const char *asprintf_reached(void) {
    static char sentinel[] = "untouched";
    char *out = sentinel;
    if (asprintf(&out, "%ls", L"\u0100") >= 0)
        return "neither (formatting U+0100 in the C locale did not fail)";
    return out == NULL ? "tovan" : out == sentinel ? "glibc" : "neither";
}

#endif
