/* SPDX-License-Identifier: MIT */
/* Compiled as C and as C++, with the public header before or after <stdio.h>;
 * any warning is an error. */
#ifdef TOVAN_FIRST
#include <tovan.h>
#include <stdio.h>
#else
#include <stdio.h>
#include <tovan.h>
#endif
#include <stdlib.h>

int uses_every_declaration(char *buf, size_t size);

int uses_every_declaration(char *buf, size_t size) {
    char *out = NULL;
    size_t total = 0;
    int n = strprintf(buf, size, &total, "%s %d", "x", 1);
    n += asprintf(&out, "%zu", total);
    free(out);
    n += stripat(buf, "*") + stripatn(buf, "x*", 2);
    n += strichr(buf, 'x') != NULL;
    n += stristrn(buf, "x", 1) != NULL;
    n += _skipspace(buf, "\n") != NULL;
    n += chopspace(buf) != NULL;
    n += strspace(buf) != NULL;
    free(MemMallocEx(NULL, size, &total, 0, 1));
    return n;
}
