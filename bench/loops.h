/* SPDX-License-Identifier: MIT */
#ifndef TOVAN_BENCH_LOOPS_H
#define TOVAN_BENCH_LOOPS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
const char *loop_strichr(const char *s, int c);
/* An empty needle finds nothing, even when n is 0. */
const char *loop_stristrn(const char *haystack, const char *needle, size_t n);
const char *loop_strspace(const char *s);
const char *loop_skipspace(const char *s);
/* Trims the tail in place, but a leading '\r' or '\n' stops the skip. */
char *loop_chopspace(char *s);
#ifdef __cplusplus
}
#endif
#endif
