/* SPDX-License-Identifier: MIT */
/* The README's example, built and run by the tests so that it stays true. */
#include <stdio.h>
#include <stdlib.h>
#include <tovan.h>

int main(void) {
    char line[] = "  Report Final.TXT \r\n";
    char *name = chopspace(line); /* "Report Final.TXT" */

    if (stripat(name, "report*.txt") == 0) {
        char msg[32];
        size_t need;
        if (strprintf(msg, sizeof msg, &need, "found %s", name) == 0)
            printf("needs %zu bytes\n", need); /* refused whole, never cut */
        else
            puts(msg);
    }

    char *text;
    if (asprintf(&text, "%d names", 1) >= 0) {
        puts(text);
        free(text);
    }
    return 0;
}
