/* SPDX-License-Identifier: MIT */
/* The plain per-byte loops a C programmer would write: the floor that no
 * function of the library may fall below on short strings.  Compiled as C,
 * where isspace() and toupper() are the C library's inline table lookups. */
#include "loops.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

const char *loop_strichr(const char *s, int c) {
    const int want = toupper((unsigned char)c);
    for (; *s; ++s)
        if (toupper((unsigned char)*s) == want)
            return s;
    return NULL;
}

const char *loop_stristrn(const char *haystack, const char *needle, size_t n) {
    for (const char *at = loop_strichr(haystack, *needle); at; at = loop_strichr(at + 1, *needle))
        if (strncasecmp(at, needle, n) == 0)
            return at;
    return NULL;
}

const char *loop_strspace(const char *s) {
    for (; *s; ++s)
        if (isspace((unsigned char)*s))
            return s;
    return NULL;
}

const char *loop_skipspace(const char *s) {
    while (isspace((unsigned char)*s))
        ++s;
    return s;
}

char *loop_chopspace(char *s) {
    size_t len = strlen(s);
    while (len && isspace((unsigned char)s[len - 1]))
        --len;
    s[len] = '\0';
    while (isspace((unsigned char)*s) && *s != '\r' && *s != '\n')
        ++s;
    return s;
}
