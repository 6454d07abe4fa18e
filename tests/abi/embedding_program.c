/* SPDX-License-Identifier: MIT */
/* A program linked with a shared library built on libtovan.a and with
 * another library: prints which asprintf each library's call reaches. */
#include <stdio.h>

const char *embedder_asprintf_reached(void);
const char *other_asprintf_reached(void);

int main(void) {
    printf("%s %s\n", embedder_asprintf_reached(), other_asprintf_reached());
    return 0;
}
