/* SPDX-License-Identifier: MIT */
/* Built against an installed or embedded tovan, the way a user's program is. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tovan.h>

int main(void) {
    char line[] = "  Report Final.TXT \n";
    char buf[32];
    size_t total = 0;
    char *text = NULL;
    const char *name = chopspace(line);
    int ok = stripat(name, "report*.txt") == 0 && strichr(name, 'f') == name + 7 &&
             strprintf(buf, sizeof buf, &total, "[%s]", name) == 18 && total == 18 &&
             asprintf(&text, "%d", 42) == 2 && strcmp(text, "42") == 0;
    free(text);
    free(MemMallocEx(NULL, 8, NULL, 0, 1));
    puts(ok ? "consumer: ok" : "consumer: wrong results");
    return ok ? 0 : 1;
}
