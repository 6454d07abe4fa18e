/* SPDX-License-Identifier: MIT */
/*
 * tovan: case-insensitive search and wildcard matching, all-or-nothing
 * formatting, whitespace scanning and a retrying block allocator.
 *
 * Every function keeps no state between calls and may be called from any
 * number of threads at once on separate data.  Case and whitespace follow the
 * calling thread's current locale.  Strings are NUL-terminated bytes; sizes
 * and lengths count bytes.
 */
#ifndef TOVAN_H
#define TOVAN_H

#include <stdarg.h>
#include <stddef.h>

/* The release this header belongs to, and the same as one number that
 * grows with every release (1.2.3 is 1002003), for #if. */
#define TOVAN_VERSION_MAJOR 1
#define TOVAN_VERSION_MINOR 1
#define TOVAN_VERSION_PATCH 0
#define TOVAN_VERSION_NUMBER (TOVAN_VERSION_MAJOR * 1000000 + TOVAN_VERSION_MINOR * 1000 + TOVAN_VERSION_PATCH)

#if defined(__GNUC__) || defined(__clang__)
#define TOVAN_PRINTF(fmt, args) __attribute__((__format__(__printf__, fmt, args)))
#else
#define TOVAN_PRINTF(fmt, args)
#endif

/* glibc declares asprintf as non-throwing in C++; every declaration of one
 * function must agree on that, so all of ours say the same. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TOVAN_NOTHROW noexcept(true)
#elif defined(__cplusplus)
#define TOVAN_NOTHROW throw()
#else
#define TOVAN_NOTHROW
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* First byte of s whose upper case equals that of the low byte of c.
 * NULL if there is none, if s is NULL, or if that byte is 0. */
char *strichr(const char *s, int c) TOVAN_NOTHROW;
/* First place in haystack where needle[0] occurs regardless of case and
 * strncasecmp(place, needle, n) is 0.  n bounds the comparison only: with n 0
 * any case-insensitive needle[0] qualifies, with n past the needle's end the
 * needle must end the haystack.  NULL if not found, or if either string is
 * NULL or empty. */
char *stristrn(const char *haystack, const char *needle, size_t n) TOVAN_NOTHROW;

/* 0 if the whole text fits the pattern, -1 if not or if either is NULL.
 * '*' fits any run, '?' one byte and then any run; other bytes fit
 * themselves regardless of case.  Before the first wildcard, a whitespace
 * run fits any run of one or more whitespace bytes.  A pattern with more
 * than 14 literal runs after wildcards never fits.  Time is bounded by
 * text length times pattern length; no allocation. */
int stripat(const char *text, const char *pattern) TOVAN_NOTHROW;
/* stripat() with the pattern ending at its first NUL or after n bytes,
 * whichever comes first; no byte at or past pattern[n] is read, so the
 * pattern need not be terminated.  Any n is valid, SIZE_MAX included. */
int stripatn(const char *text, const char *pattern, size_t n) TOVAN_NOTHROW;

/* Append formatted text to the string in buf (size bytes), all or nothing.
 * Returns the bytes appended; 0 when nothing was (empty text, no room, no
 * buffer).  *total (if total is not NULL) receives the length the string
 * would have with the whole text appended: the append happened exactly when
 * that is less than size.  A buf with no NUL in its first size bytes is cut
 * to size - 1 bytes; a NULL buf or a size of 0 only measures.  If the
 * formatter fails, 0 is returned, *total receives (size_t)-1 and the string
 * reads as before the call, except that an unterminated buf is still cut.
 * ap is consumed. */
int vstrcatf(char *buf, size_t size, size_t *total, const char *fmt, va_list ap) TOVAN_NOTHROW TOVAN_PRINTF(4, 0);
/* vstrcatf() into an emptied buf: afterwards buf holds exactly the text, or
 * the empty string when it did not fit. */
int strprintf(char *buf, size_t size, size_t *total, const char *fmt, ...) TOVAN_NOTHROW TOVAN_PRINTF(4, 5);
/* Format into a fresh malloc() block of exactly the text's length plus one,
 * stored in *out (out must be valid), which the caller frees.  Returns the
 * text's length, or a negative value with *out set to NULL and nothing left
 * allocated.
 *
 * glibc has a function of this name too.  A call compiled with
 * _FORTIFY_SOURCE at 2 or more (and optimisation, without which fortify is
 * off) where <stdio.h> declares asprintf (_GNU_SOURCE, which g++ and clang++
 * always define) goes to glibc's __asprintf_chk whatever the program links:
 * gcc inlines glibc's wrapper, and clang compiling C expands glibc's macro.
 * clang++ has neither, so its calls stay here.  In a program built with
 * -fsanitize=address or -fsanitize=thread every call goes to the
 * sanitizer's interceptor of asprintf, which comes first, and on to
 * glibc's.  Every other call in a program linked with -ltovan binds to this
 * one.  Calls from other libraries stay with glibc's: this one is exported
 * under the version TOVAN_1.0, and they were linked against glibc's own
 * version; linked from libtovan.a it is hidden in whatever links it.
 *
 * The name is in parentheses so that glibc's function-like macro of the
 * same name cannot expand this declaration, which repeats <stdio.h>'s where
 * that came first: on purpose, so -Wredundant-decls is quiet about it. */
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wredundant-decls"
#endif
int(asprintf)(char **out, const char *fmt, ...) TOVAN_NOTHROW TOVAN_PRINTF(2, 3);
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

/* First byte of s that is not whitespace, or is whitespace listed in stop
 * (which may be NULL), or is the terminator.  NULL if s is NULL. */
char *_skipspace(const char *s, const char *stop) TOVAN_NOTHROW;
/* Cut trailing whitespace off s in place, then skip leading whitespace up to
 * the first line break: returns _skipspace(s, "\r\n").  NULL if s is NULL. */
char *chopspace(char *s) TOVAN_NOTHROW;
/* First whitespace byte of s; NULL if there is none or s is NULL. */
char *strspace(const char *s) TOVAN_NOTHROW;

/* A new block (block NULL) or block resized, of size bytes; free() it.
 * clear zeroes a new block (never a resized one).  *size_out (if not NULL)
 * receives the size on success.  On failure with retry 0: NULL, nothing
 * stored, block untouched and still the caller's.  With retry set the call
 * waits, with a growing pause, until the request succeeds; it returns NULL
 * only for a size past PTRDIFF_MAX, which no allocator can ever give: that
 * fails at once, retry or not, with errno ENOMEM.  A resize to 0 returns a
 * fresh minimal block (as malloc(0)) and releases the old one, so NULL
 * always means the request failed. */
void *MemMallocEx(void *block, size_t size, size_t *size_out, int retry, int clear) TOVAN_NOTHROW;

#ifdef __cplusplus
}
#endif

#endif /* TOVAN_H */
