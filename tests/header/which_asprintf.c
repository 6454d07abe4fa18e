/* SPDX-License-Identifier: MIT */
/* Prints which asprintf its call reached, told by behaviour: this library's
 * sets *out to NULL when formatting fails, glibc's leaves it alone.  In the C
 * locale U+0100 cannot be encoded for %ls, so formatting fails. */
#ifdef TOVAN_FIRST
#include <tovan.h>
#include <stdio.h>
#else
#include <stdio.h>
#include <tovan.h>
#endif

int main(void) {
    static char sentinel[] = "untouched";
    char *out = sentinel;
    if (asprintf(&out, "%ls", L"\u0100") >= 0) {
        fputs("formatting U+0100 in the C locale did not fail\n", stderr);
        return 2;
    }
    puts(out == NULL ? "tovan" : out == sentinel ? "glibc" : "neither");
    return 0;
}
