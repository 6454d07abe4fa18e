/* SPDX-License-Identifier: MIT */
/*
 * tovan-filter: print the lines that fit a wildcard pattern.
 *
 *     tovan-filter [OPTION...] PATTERN [FILE...]
 *     tovan-filter [OPTION...] -e PATTERN [-e PATTERN...] [FILE...]
 *
 * Each line is trimmed first (chopspace), so stray blanks and carriage
 * returns do not decide the match; case never does.  Case and whitespace are
 * those of the user's locale.  Options, file names and the exit status are
 * grep's: 0 when a line was kept, 1 when none was, 2 after any error, each
 * error named on standard error.
 *
 * Input is read in large blocks, not a line at a time.  Where a pattern has
 * a literal run that every fitting line must hold, stristrn() finds the next
 * line holding it across the whole block and only that line is matched:
 * lines in between cannot fit, so they are only counted (for -n and -v).
 */
#define _GNU_SOURCE /* memrchr(), getopt_long() */
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <tovan.h>

#ifndef TOVAN_VERSION
#error "the build defines TOVAN_VERSION"
#endif

static const char program[] = "tovan-filter";
static const char stdin_name[] = "(standard input)";

/* The matcher gives up past this many literal runs after wildcards: a pattern
 * with more would silently never fit, so it is refused instead. */
enum { max_star_segments = 14 };

/* Bytes asked of read() at a time; a longer line grows the buffer. */
enum { block_size = 256 * 1024 };

struct pattern {
    const char *text;
    /* A literal run that every line fitting the pattern holds as stristrn()
     * finds it, NUL-terminated; NULL when the pattern has none usable. */
    char *literal;
    size_t literal_length;
    /* The pattern is stars, the literal, stars: a line that holds it fits. */
    int contains_only;
    /* Where stristrn() found the literal last, for the multi-pattern search;
     * NULL when it is stale. */
    const char *next;
};

struct options {
    int count;      /* -c */
    int number;     /* -n */
    int invert;     /* -v */
    int quiet;      /* -q */
    int list;       /* -l */
    int text;       /* -a: input with NUL bytes is printed like any other */
    int prefix;     /* name each line's file: -H, -h, or more than one file */
    struct pattern *patterns;
    size_t pattern_count;
    int prefilter;  /* every pattern has a literal */
};

/* Set by the first failed write to standard output; nothing more is written. */
static int write_failed;
static int write_errno;
/* -q has seen a line kept: the program is done. */
static int quit;

static void note_write_error(void) {
    if (!write_failed && ferror(stdout)) {
        write_failed = 1;
        write_errno = errno;
    }
}

static void usage(FILE *to) {
    fprintf(to, "Usage: %s [OPTION...] PATTERN [FILE...]\n"
                "   or: %s [OPTION...] -e PATTERN [-e PATTERN...] [FILE...]\n",
            program, program);
}

static void help(void) {
    usage(stdout);
    fputs("Print the lines of each FILE (standard input when there is none, or for -)\n"
          "that fit PATTERN, ignoring case: '*' fits any run of bytes, '?' one byte\n"
          "and any run after it.  Each line is trimmed of its surrounding whitespace\n"
          "first, and printed trimmed.\n"
          "\n"
          "  -c, --count               print only how many lines are kept, per file\n"
          "  -n, --line-number         print each line's number before it\n"
          "  -v, --invert-match        keep the lines that do not fit instead\n"
          "  -e, --regexp=PATTERN      use PATTERN (may be given more than once;\n"
          "                            a line fits when it fits any of them)\n"
          "  -l, --files-with-matches  print only the names of files with a line kept\n"
          "  -q, --quiet, --silent     print nothing; exit 0 at the first line kept\n"
          "  -H, --with-filename       print the file name with each line\n"
          "  -h, --no-filename         never print file names\n"
          "  -a, --text                print lines of input holding NUL bytes too\n"
          "  -i, --ignore-case         accepted: case is always ignored\n"
          "      --help                show this help and exit\n"
          "      --version             show the version and exit\n"
          "\n"
          "Options may come anywhere before --.  A pattern may hold at most 14\n"
          "literal runs after wildcards.  For input holding a NUL byte, \"binary\n"
          "file matches\" is said on standard error instead of printing its lines,\n"
          "unless -a is given.\n"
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

static int is_wildcard(char c) { return c == '*' || c == '?'; }

/* Whether every byte that the matcher's head takes for one of the run's
 * (an equal upper case) is one that stristrn() takes for it too, so that the
 * search finds the run wherever the head matched it.  Not so in a locale
 * whose case tables are no inverse of each other. */
static int head_run_searchable(const char *run, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char self[2] = {run[i], '\0'};
        for (int b = 1; b < 256; ++b) {
            const char other[2] = {(char)b, '\0'};
            if (toupper(b) == toupper((unsigned char)run[i]) && stristrn(other, self, 1) != other)
                return 0;
        }
    }
    return 1;
}

/* Counts the pattern's literal runs after wildcards and picks the longest
 * literal run every fitting text must hold: any of those runs (the matcher
 * finds each with stristrn()), or a run of the head between its whitespace
 * runs (which fit any whitespace, so the head as a whole is no substring)
 * where the locale lets stristrn() find what the head compares.  Returns the
 * count of runs after wildcards. */
static size_t analyse(struct pattern *p) {
    const char *s = p->text, *best = NULL;
    size_t best_length = 0, segments = 0;
    while (*s && !is_wildcard(*s)) {
        if (isspace((unsigned char)*s)) {
            ++s;
            continue;
        }
        const char *run = s;
        while (*s && !is_wildcard(*s) && !isspace((unsigned char)*s))
            ++s;
        const size_t length = (size_t)(s - run);
        if (length > best_length && head_run_searchable(run, length)) {
            best = run;
            best_length = length;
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
        ++segments;
        if (length > best_length) {
            best = run;
            best_length = length;
        }
    }
    p->literal = best ? strndup(best, best_length) : NULL;
    p->literal_length = best_length;
    p->contains_only = segments == 1 && p->text[0] == '*' && s[-1] == '*' && !strchr(p->text, '?');
    p->next = NULL;
    return segments;
}

/* Newline bytes in [p, end): eight at a time, exactly (no borrow between
 * lanes), as -n and -v count the lines they skip. */
static uintmax_t count_newlines(const char *p, const char *end) {
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL, newlines = 0x0a0a0a0a0a0a0a0aULL;
    uintmax_t n = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        w ^= newlines;
        /* A lane's high bit is set where its byte is zero. */
        const uint64_t zero = ~(((w & low7) + low7) | w | low7);
        n += (uintmax_t)__builtin_popcountll(zero);
    }
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

/* The lines of [p, end), which starts at a line's start and ends at a line's
 * end; the last may lack its newline. */
static uintmax_t count_lines(const char *p, const char *end) {
    if (p == end)
        return 0;
    return count_newlines(p, end) + (end[-1] != '\n');
}

/* One input being filtered. */
struct input {
    const char *name;
    struct options *o; /* the patterns' search positions change */
    uintmax_t number; /* of the last line seen */
    uintmax_t kept;
    int binary;       /* a NUL byte has been read */
    int done;         /* nothing more to learn from this input */
};

/* A line kept, its text of length bytes: counted, or printed as the
 * options say. */
static void keep(struct input *in, const char *text, size_t length) {
    const struct options *o = in->o;
    ++in->kept;
    if (o->quiet) {
        quit = in->done = 1;
        return;
    }
    if (o->list) {
        fputs(in->name, stdout);
        putchar('\n');
        in->done = 1;
    } else if (o->count) {
        return;
    } else if (in->binary && !o->text) {
        /* Its lines would be garbage on a terminal; that it matched is
         * news, not data, so it goes where messages go. */
        fprintf(stderr, "%s: %s: binary file matches\n", program, in->name);
        in->done = 1;
        return;
    } else {
        if (o->prefix)
            printf("%s:", in->name);
        if (o->number)
            printf("%ju:", in->number);
        fwrite(text, 1, length, stdout);
        putchar('\n');
    }
    note_write_error();
    if (write_failed)
        in->done = 1;
}

static int fits(const struct options *o, const char *text) {
    for (size_t i = 0; i < o->pattern_count; ++i)
        if (stripat(text, o->patterns[i].text) == 0)
            return 1;
    return 0;
}

/* Matches the line [start, end) as its own C string, trimmed as chopspace()
 * trims; *end (the next line's first byte) is borrowed for the terminator.
 * found, if not NULL, is where the search found by's literal, the first
 * place of it at or after the line's start. */
static void one_line(struct input *in, char *start, char *end, int known_unfit, const struct pattern *by,
                     const char *found) {
    ++in->number;
    const char saved = *end;
    *end = '\0';
    char *text = chopspace(start);
    const size_t length = strlen(text);
    int fit;
    if (known_unfit)
        fit = 0;
    else if (by && by->contains_only && found >= text && found + by->literal_length <= text + length)
        /* Within the text the first place found is the matcher's too. */
        fit = 1;
    else
        fit = fits(in->o, text);
    if (fit != in->o->invert)
        keep(in, text, length);
    *end = saved;
}

/* Lines of [p, end) that hold no literal of any pattern, so fit none. */
static void unfit_lines(struct input *in, char *p, char *end) {
    const struct options *o = in->o;
    if (!o->invert) {
        if (o->number)
            in->number += count_newlines(p, end);
        return;
    }
    if (p == end)
        return;
    if (o->count && !o->list && !o->quiet) {
        const uintmax_t n = count_lines(p, end);
        in->number += n;
        in->kept += n;
        return;
    }
    while (p < end && !in->done) {
        char *nl = memchr(p, '\n', (size_t)(end - p));
        char *next = nl ? nl + 1 : end;
        one_line(in, p, next, 1, NULL, NULL);
        p = next;
    }
}

/* The first place at or after pos (a line's start) where stristrn() finds
 * the literal in a line's text, the text ending at the line's first NUL;
 * NULL if there is none before lim (which is NUL).  No line wholly before the
 * line of the place found holds the literal in its text. */
static const char *find_literal(const struct pattern *p, const char *pos, const char *lim, int has_nul) {
    for (;;) {
        const char *q = stristrn(pos, p->literal, p->literal_length);
        if (q || !has_nul)
            return q;
        /* stristrn() stopped at a NUL: that line's text ends there, so go
         * on from the next line. */
        const char *z = pos + strlen(pos);
        if (z >= lim)
            return NULL;
        const char *nl = memchr(z, '\n', (size_t)(lim - z));
        if (!nl)
            return NULL;
        pos = nl + 1;
    }
}

/* The nearest place at or after pos where any pattern's literal is found,
 * or lim; *by is the pattern whose it is. */
static char *next_candidate(struct options *o, char *pos, char *lim, int has_nul, const struct pattern **by) {
    const char *best = lim;
    for (size_t i = 0; i < o->pattern_count; ++i) {
        struct pattern *p = &o->patterns[i];
        if (!p->next || p->next < pos) {
            p->next = find_literal(p, pos, lim, has_nul);
            if (!p->next)
                p->next = lim;
        }
        if (p->next < best) {
            best = p->next;
            *by = p;
        }
    }
    return pos + (best - pos);
}

/* The complete lines [buf, lim) of an input; buf[lim] may be written while
 * the lines are matched and is restored. */
static void block(struct input *in, char *buf, char *lim) {
    struct options *o = in->o;
    const char saved = *lim;
    *lim = '\0';
    const int has_nul = memchr(buf, '\0', (size_t)(lim - buf)) != NULL;
    if (has_nul)
        in->binary = 1;
    for (size_t i = 0; i < o->pattern_count; ++i)
        o->patterns[i].next = NULL;

    char *pos = buf;
    while (pos < lim && !in->done) {
        if (!o->prefilter) {
            char *nl = memchr(pos, '\n', (size_t)(lim - pos));
            char *next = nl ? nl + 1 : lim;
            one_line(in, pos, next, 0, NULL, NULL);
            pos = next;
            continue;
        }
        const struct pattern *by = NULL;
        char *q = next_candidate(o, pos, lim, has_nul, &by);
        if (q == lim) {
            unfit_lines(in, pos, lim);
            break;
        }
        char *start = memrchr(pos, '\n', (size_t)(q - pos));
        start = start ? start + 1 : pos;
        char *nl = memchr(q, '\n', (size_t)(lim - q));
        char *end = nl ? nl + 1 : lim;
        unfit_lines(in, pos, start);
        if (!in->done)
            one_line(in, start, end, 0, by, q);
        pos = end;
    }
    *lim = saved;
}

struct buffer {
    char *data;
    size_t capacity; /* data holds one byte more, for a terminator */
};

/* Filters one input.  Returns 0, or -1 after reporting a read error. */
static int filter(int fd, const char *name, struct options *o, struct buffer *b, uintmax_t *kept) {
    struct input in = {name, o, 0, 0, 0, 0};
    size_t length = 0;
    int failed = 0, eof = 0;
    while (!eof && !in.done) {
        if (b->capacity - length < block_size) {
            const size_t capacity = b->capacity ? b->capacity * 2 : 4 * (size_t)block_size;
            char *data = realloc(b->data, capacity + 1);
            if (!data) {
                fprintf(stderr, "%s: %s: %s\n", program, name, strerror(ENOMEM));
                failed = 1;
                break;
            }
            b->data = data;
            b->capacity = capacity;
        }
        ssize_t got = read(fd, b->data + length, b->capacity - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fprintf(stderr, "%s: %s: %s\n", program, name, strerror(errno));
            failed = 1;
            break;
        }
        char *lim;
        if (got == 0) {
            eof = 1;
            lim = b->data + length;
        } else {
            /* What came before holds no newline: it was the start of a line. */
            char *nl = memrchr(b->data + length, '\n', (size_t)got);
            length += (size_t)got;
            if (!nl)
                continue;
            lim = nl + 1;
        }
        block(&in, b->data, lim);
        length -= (size_t)(lim - b->data);
        memmove(b->data, lim, length);
    }
    *kept += in.kept;
    if (o->count && !o->list && !o->quiet && !write_failed) {
        if (o->prefix)
            printf("%s:", name);
        printf("%ju\n", in.kept);
        note_write_error();
    }
    return failed ? -1 : 0;
}

static void add_pattern(struct options *o, const char *text) {
    struct pattern *more = realloc(o->patterns, (o->pattern_count + 1) * sizeof *more);
    if (!more) {
        fprintf(stderr, "%s: %s\n", program, strerror(ENOMEM));
        exit(2);
    }
    o->patterns = more;
    o->patterns[o->pattern_count++] = (struct pattern){text, NULL, 0, 0, NULL};
}

/* Releases what the patterns hold and passes status on: every way out of
 * main() goes through it, so that leak checkers see a clean exit. */
static int release(struct options *o, int status) {
    for (size_t k = 0; k < o->pattern_count; ++k)
        free(o->patterns[k].literal);
    free(o->patterns);
    return status;
}

int main(int argc, char **argv) {
    /* Case and whitespace follow LC_ALL / LC_CTYPE; a locale that is not
     * installed leaves the C locale, as other commands do, silently. */
    setlocale(LC_ALL, "");

    enum { opt_help = 256, opt_version };
    static const struct option longs[] = {
        {"count", no_argument, NULL, 'c'},
        {"line-number", no_argument, NULL, 'n'},
        {"invert-match", no_argument, NULL, 'v'},
        {"quiet", no_argument, NULL, 'q'},
        {"silent", no_argument, NULL, 'q'},
        {"files-with-matches", no_argument, NULL, 'l'},
        {"with-filename", no_argument, NULL, 'H'},
        {"no-filename", no_argument, NULL, 'h'},
        {"regexp", required_argument, NULL, 'e'},
        {"text", no_argument, NULL, 'a'},
        {"ignore-case", no_argument, NULL, 'i'},
        {"help", no_argument, NULL, opt_help},
        {"version", no_argument, NULL, opt_version},
        {NULL, 0, NULL, 0},
    };
    static const char shorts[] = ":cnvqlHhe:ai";
    struct options o = {0};
    int names = -1; /* -H 1, -h 0, else by the number of files */
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, shorts, longs, NULL);
        if (c == -1)
            break;
        switch (c) {
        case 'c': o.count = 1; break;
        case 'n': o.number = 1; break;
        case 'v': o.invert = 1; break;
        case 'q': o.quiet = 1; break;
        case 'l': o.list = 1; break;
        case 'H': names = 1; break;
        case 'h': names = 0; break;
        case 'a': o.text = 1; break;
        case 'i': break; /* case is always ignored; grep users say so anyway */
        case 'e': add_pattern(&o, optarg); break;
        case opt_help: help(); return release(&o, finish(0));
        case opt_version:
            printf("%s %s\n", program, TOVAN_VERSION);
            return release(&o, finish(0));
        case ':':
            fprintf(stderr, "%s: option '%s' needs a pattern\n", program,
                    strncmp(argv[optind - 1], "--", 2) == 0 ? argv[optind - 1] : "-e");
            usage(stderr);
            return release(&o, 2);
        default:
            /* optopt is 0 for an unknown long option, and the value of a
             * known one that was given an argument it does not take. */
            if (optopt == 0)
                fprintf(stderr, "%s: unknown option '%s'\n", program, argv[optind - 1]);
            else if (optopt >= opt_help || (optopt != ':' && strchr(shorts, optopt)))
                fprintf(stderr, "%s: option '%s' takes no argument\n", program, argv[optind - 1]);
            else
                fprintf(stderr, "%s: unknown option '-%c'\n", program, optopt);
            usage(stderr);
            return release(&o, 2);
        }
    }
    int i = optind;
    if (o.pattern_count == 0) {
        if (i == argc) {
            fprintf(stderr, "%s: no pattern given\n", program);
            usage(stderr);
            return release(&o, 2);
        }
        add_pattern(&o, argv[i++]);
    }
    o.prefilter = 1;
    for (size_t k = 0; k < o.pattern_count; ++k) {
        const size_t segments = analyse(&o.patterns[k]);
        if (segments > max_star_segments) {
            fprintf(stderr,
                    "%s: pattern '%s' has %zu literal runs after wildcards; "
                    "the limit is %d\n",
                    program, o.patterns[k].text, segments, max_star_segments);
            return release(&o, 2);
        }
        o.prefilter &= o.patterns[k].literal != NULL;
    }
    o.prefix = names >= 0 ? names : argc - i > 1;

    struct buffer b = {NULL, 0};
    uintmax_t kept = 0;
    int failed = 0;
    if (i == argc)
        failed |= filter(STDIN_FILENO, stdin_name, &o, &b, &kept) != 0;
    for (; i < argc && !write_failed && !quit; ++i) {
        const int is_stdin = strcmp(argv[i], "-") == 0;
        const char *name = is_stdin ? stdin_name : argv[i];
        const int fd = is_stdin ? STDIN_FILENO : open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "%s: %s: %s\n", program, name, strerror(errno));
            failed = 1;
            continue;
        }
        failed |= filter(fd, name, &o, &b, &kept) != 0;
        if (!is_stdin)
            close(fd);
    }
    free(b.data);
    return release(&o, finish(quit ? 0 : failed ? 2 : kept ? 0 : 1));
}
