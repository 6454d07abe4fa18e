/* SPDX-License-Identifier: MIT */
#include "pattern.h"

#include <ctype.h>
#include <string.h>

#include <tovan.h>

static bool is_wildcard(char c) { return c == '*' || c == '?'; }

/* Whether every byte that the matcher's head takes for one of the run's
 * (an equal upper case) is one that stristrn() takes for it too, so that the
 * search finds the run wherever the head matched it.  Not so in a locale
 * whose case tables are no inverse of each other. */
static bool head_run_searchable(const char *run, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char self[2] = {run[i], '\0'};
        for (int b = 1; b < 256; ++b) {
            const char other[2] = {(char)b, '\0'};
            if (toupper(b) == toupper((unsigned char)run[i]) && stristrn(other, self, 1) != other)
                return false;
        }
    }
    return true;
}

/* The candidates are any run after wildcards (the matcher finds each with
 * stristrn()), and a run of the head between its whitespace runs (which fit
 * any whitespace, so the head as a whole is no substring) where the locale
 * lets stristrn() find what the head compares; the longest wins, the first
 * of equals. */
struct pattern_facts pattern_analyse(const char *pattern) {
    struct pattern_facts f = {NULL, 0, false, 0};
    const char *s = pattern;
    while (*s && !is_wildcard(*s)) {
        if (isspace((unsigned char)*s)) {
            ++s;
            continue;
        }
        const char *run = s;
        while (*s && !is_wildcard(*s) && !isspace((unsigned char)*s))
            ++s;
        const size_t length = (size_t)(s - run);
        if (length > f.literal_length && head_run_searchable(run, length)) {
            f.literal = run;
            f.literal_length = length;
        }
    }
    while (*s) {
        while (is_wildcard(*s))
            ++s;
        const char *run = s;
        while (*s && !is_wildcard(*s))
            ++s;
        const size_t length = (size_t)(s - run);
        if (length == 0)
            continue;
        ++f.star_segments;
        if (length > f.literal_length) {
            f.literal = run;
            f.literal_length = length;
        }
    }
    f.contains_only = f.star_segments == 1 && pattern[0] == '*' && s[-1] == '*' && !strchr(pattern, '?');
    return f;
}
