/* SPDX-License-Identifier: MIT */
/*
 * What tovan-filter learns from a pattern before it reads any input: how
 * many literal runs follow wildcards (the matcher follows at most
 * pattern_max_star_segments), and which literal run every fitting line must
 * hold, so that stristrn() can skip the lines that lack it.
 */
#ifndef TOVAN_FILTER_PATTERN_H
#define TOVAN_FILTER_PATTERN_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The matcher gives up past this many literal runs after wildcards: a pattern
 * with more would silently never fit, so the command refuses it. */
enum { pattern_max_star_segments = 14 };

struct pattern_facts {
    /* A literal run that every text fitting the pattern holds where
     * stristrn(text, literal, literal_length) finds it: a pointer into the
     * pattern, not terminated; NULL when the pattern has no usable one. */
    const char *literal;
    size_t literal_length;
    /* The pattern is stars, the literal, stars: a text holding it fits. */
    bool contains_only;
    /* Literal runs after wildcards. */
    size_t star_segments;
};

/* The facts of pattern (NUL-terminated) in the calling thread's locale,
 * whose case tables decide whether a run of the head is usable. */
struct pattern_facts pattern_analyse(const char *pattern);

#ifdef __cplusplus
}
#endif

#endif
