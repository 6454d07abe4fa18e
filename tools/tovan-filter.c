/* SPDX-License-Identifier: MIT */
/*
 * tovan-filter: print the lines that fit a wildcard pattern.
 *
 *     tovan-filter [-c] [-n] [-v] [-h|--help] [--version] PATTERN [FILE...]
 *
 * Each line is trimmed first (chopspace), so stray blanks and carriage
 * returns do not decide the match; case never does.  Case and whitespace are
 * those of the user's locale.  The exit status is grep's: 0 when a line was
 * kept, 1 when none was, 2 after any error, each error named on standard
 * error.
 */
#define _POSIX_C_SOURCE 200809L /* getline() */
#include <errno.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tovan.h>

#ifndef TOVAN_VERSION
#error "the build defines TOVAN_VERSION"
#endif

static const char program[] = "tovan-filter";
static const char stdin_name[] = "(standard input)";

struct options {
    int count;  /* -c */
    int number; /* -n */
    int invert; /* -v */
    int prefix; /* more than one input: say which one each line is from */
    const char *pattern;
};

/* Set by the first failed write to standard output; nothing more is written. */
static int write_failed;
static int write_errno;

static void note_write_error(void) {
    if (!write_failed && ferror(stdout)) {
        write_failed = 1;
        write_errno = errno;
    }
}

static void usage(FILE *to) {
    fprintf(to, "Usage: %s [-c] [-n] [-v] PATTERN [FILE...]\n", program);
}

static void help(void) {
    usage(stdout);
    fputs("Print the lines of each FILE (standard input when there is none, or for -)\n"
          "that fit PATTERN, ignoring case: '*' fits any run of bytes, '?' one byte\n"
          "and any run after it.  Each line is trimmed of its surrounding whitespace\n"
          "first, and printed trimmed.\n"
          "\n"
          "  -c         print only how many lines are kept\n"
          "  -n         print each line's number before it\n"
          "  -v         keep the lines that do not fit instead\n"
          "  -h, --help show this help and exit\n"
          "  --version  show the version and exit\n"
          "\n"
          "Exit status: 0 if a line was kept, 1 if none was, 2 on any error.\n",
          stdout);
}

/* Ends the program's output: anything that failed to reach standard output
 * turns the status into 2. */
static int finish(int status) {
    if (!write_failed && fflush(stdout) != 0) {
        write_failed = 1;
        write_errno = errno;
    }
    note_write_error();
    if (write_failed) {
        fprintf(stderr, "%s: write error: %s\n", program, strerror(write_errno));
        return 2;
    }
    return status;
}

/* Filters one input; adds the lines kept to *kept.  Returns 0, or -1 after
 * reporting a read error. */
static int filter(FILE *in, const char *name, const struct options *o, char **line,
                  size_t *cap, uintmax_t *kept) {
    uintmax_t number = 0, here = 0;
    errno = 0;
    while (!write_failed && getline(line, cap, in) >= 0) {
        ++number;
        /* The library takes C strings: a NUL byte ends the line's text,
         * and what follows it on that line is neither matched nor printed. */
        const char *text = chopspace(*line);
        if ((stripat(text, o->pattern) == 0) == o->invert)
            continue;
        ++here;
        if (o->count)
            continue;
        if (o->prefix)
            printf("%s:", name);
        if (o->number)
            printf("%ju:", number);
        fputs(text, stdout);
        putchar('\n');
        note_write_error();
    }
    int failed = !write_failed && !feof(in);
    if (failed)
        fprintf(stderr, "%s: %s: %s\n", program, name, strerror(errno));
    *kept += here;
    if (o->count && !write_failed) {
        if (o->prefix)
            printf("%s:", name);
        printf("%ju\n", here);
        note_write_error();
    }
    return failed ? -1 : 0;
}

int main(int argc, char **argv) {
    /* Case and whitespace follow LC_ALL / LC_CTYPE; a locale that is not
     * installed leaves the C locale, as other commands do, silently. */
    setlocale(LC_ALL, "");

    struct options o = {0, 0, 0, 0, NULL};
    int i = 1;
    for (; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (strcmp(arg, "--help") == 0) {
            help();
            return finish(0);
        }
        if (strcmp(arg, "--version") == 0) {
            printf("%s %s\n", program, TOVAN_VERSION);
            return finish(0);
        }
        if (arg[0] != '-' || arg[1] == '\0')
            break;
        if (arg[1] == '-') {
            fprintf(stderr, "%s: unknown option '%s'\n", program, arg);
            usage(stderr);
            return 2;
        }
        for (const char *p = arg + 1; *p; ++p) {
            switch (*p) {
            case 'c': o.count = 1; break;
            case 'n': o.number = 1; break;
            case 'v': o.invert = 1; break;
            case 'h': help(); return finish(0);
            default:
                fprintf(stderr, "%s: unknown option '-%c'\n", program, *p);
                usage(stderr);
                return 2;
            }
        }
    }
    if (i == argc) {
        fprintf(stderr, "%s: no pattern given\n", program);
        usage(stderr);
        return 2;
    }
    o.pattern = argv[i++];
    o.prefix = argc - i > 1;

    char *line = NULL;
    size_t cap = 0;
    uintmax_t kept = 0;
    int failed = 0;
    if (i == argc) {
        failed |= filter(stdin, stdin_name, &o, &line, &cap, &kept) != 0;
    }
    for (; i < argc && !write_failed; ++i) {
        const int is_stdin = strcmp(argv[i], "-") == 0;
        const char *name = is_stdin ? stdin_name : argv[i];
        FILE *in = is_stdin ? stdin : fopen(argv[i], "r");
        if (!in) {
            fprintf(stderr, "%s: %s: %s\n", program, name, strerror(errno));
            failed = 1;
            continue;
        }
        failed |= filter(in, name, &o, &line, &cap, &kept) != 0;
        if (is_stdin)
            clearerr(stdin);
        else
            fclose(in);
    }
    free(line);
    return finish(failed ? 2 : kept ? 0 : 1);
}
