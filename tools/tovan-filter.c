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
 * Where only the count or the first fit matters, a '*literal*' line is
 * decided where the literal was found, unless trimming could cut it.
 */
#define _GNU_SOURCE /* memrchr(), getopt_long(), fts */
#include <errno.h>
#include <fcntl.h>
#include <fts.h>
#include <getopt.h>
#include <inttypes.h>
#include <locale.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tovan.h>

#include "pattern.h"

#ifndef TOVAN_VERSION
#error "the build defines TOVAN_VERSION"
#endif

/* Writable, for argv[0]: getopt_long() names the program by it in its
 * messages, and they should read the same however the command was run. */
static char program[] = "tovan-filter";

/* Bytes asked of read() at a time; a longer line grows the buffer. */
enum { block_size = 256 * 1024 };

struct pattern {
    const char *text;
    struct pattern_facts facts;
};

/* What the command line asks for; fixed before the first input is read. */
struct settings {
    bool count;             /* -c */
    bool number;            /* -n */
    bool invert;            /* -v */
    bool quiet;             /* -q, which outranks -l and -L */
    bool list;              /* -l, which outranks -c */
    bool list_without;      /* -L, likewise */
    bool text;              /* -a: input with NUL bytes is printed like any other */
    bool prefix;            /* name each line's file: -H, -h, or more than one file */
    bool prefix_chosen;     /* by -H or -h, not by the number of files */
    bool null;              /* -Z: a NUL byte after each file name */
    bool no_messages;       /* -s: unreadable files go unnamed (the status says) */
    bool line_buffered;     /* output leaves at each line, not at each block */
    bool recursive;         /* -r, -R */
    bool follow;            /* -R: symbolic links inside directories too */
    uintmax_t max_count;    /* -m: lines kept per input; UINTMAX_MAX for all */
    const char *stdin_name; /* --label */
    struct pattern *patterns;
    size_t pattern_count;
    bool prefilter; /* every pattern has a literal */
    /* Standard output is this regular file, which no input may be. */
    bool out_regular;
    dev_t out_dev;
    ino_t out_ino;
};

/* Set by the first failed write to standard output; nothing more is written. */
static bool write_failed;
static int write_errno;
/* -q has seen a line kept: the program is done. */
static bool quit;

static void note_write_error(void) {
    if (!write_failed && ferror(stdout)) {
        write_failed = true;
        write_errno = errno;
    }
}

static const char usage_line[] = "Usage: tovan-filter [OPTION]... PATTERNS [FILE]...\n";

/* A usage error has been named: where to read more, as grep says it. */
static int usage_error(void) {
    fputs(usage_line, stderr);
    fprintf(stderr, "Try '%s --help' for more information.\n", program);
    return 2;
}

static void help(void) {
    fputs(usage_line, stdout);
    fputs("Print the lines of each FILE (standard input when there is none, or for -)\n"
          "that fit PATTERNS (the one given, or each given with -e; any may fit),\n"
          "ignoring case: '*' fits any run of bytes, '?' one byte and any run after\n"
          "it.  Each line is trimmed of its surrounding whitespace first, and printed\n"
          "trimmed.\n"
          "\n"
          "  -c, --count               print only how many lines are kept, per file\n"
          "  -n, --line-number         print each line's number before it\n"
          "  -v, --invert-match        keep the lines that do not fit instead\n"
          "  -e, --regexp=PATTERN      use PATTERN (may be given more than once;\n"
          "                            a line fits when it fits any of them)\n"
          "  -m, --max-count=NUM       keep at most NUM lines of each FILE, then stop\n"
          "                            reading it (a negative NUM: no limit)\n"
          "  -l, --files-with-matches  print only the names of files with a line kept\n"
          "  -L, --files-without-match print only the names of files with none kept\n"
          "  -q, --quiet, --silent     print nothing; exit 0 at the first line kept\n"
          "  -s, --no-messages         say nothing of missing or unreadable files\n"
          "  -H, --with-filename       print the file name with each line\n"
          "  -h, --no-filename         never print file names\n"
          "      --label=LABEL         name standard input LABEL in the output\n"
          "  -Z, --null                print a NUL byte after each file name, not the\n"
          "                            ':' or newline\n"
          "  -r, --recursive           read each FILE that is a directory, and the\n"
          "                            directories in it, following symbolic links only\n"
          "                            when named as FILE; without FILE, read '.'\n"
          "  -R, --dereference-recursive  likewise, following every symbolic link\n"
          "      --line-buffered       write out each line as it is printed\n"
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
        write_failed = true;
        write_errno = errno;
    }
    note_write_error();
    if (write_failed) {
        fprintf(stderr, "%s: write error: %s\n", program, strerror(write_errno));
        return 2;
    }
    return status;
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

/* Whether chopspace() cuts a byte off a line's end (trailing) and whether
 * it skips the byte at a line's start (leading), asked of the library itself
 * once the locale is set: a line's text is then found without writing a
 * terminator and measuring it again, and a found literal's two ends tell
 * alone whether trimming leaves it whole. */
static bool trailing_space[256], leading_space[256];

static void learn_space(void) {
    for (int b = 1; b < 256; ++b) {
        char one[2] = {(char)b, '\0'};
        leading_space[b] = _skipspace(one, "\r\n") == one + 1;
        chopspace(one);
        trailing_space[b] = one[0] == '\0';
    }
}

/* What chopspace() leaves of the line [start, end), whose text ends at its
 * first NUL if it has one: [returned, *text_end). */
static char *trim(char *start, char *end, bool has_nul, char **text_end) {
    if (has_nul) {
        char *z = memchr(start, '\0', (size_t)(end - start));
        if (z)
            end = z;
    }
    while (end > start && trailing_space[(unsigned char)end[-1]])
        --end;
    while (start < end && leading_space[(unsigned char)*start])
        ++start;
    *text_end = end;
    return start;
}

/* One input being filtered. */
struct input {
    const char *name;
    char *last_end; /* the byte after the last line kept, in the buffer */
    const struct settings *s;
    /* Per pattern, where stristrn() found its literal last in this block,
     * for the multi-pattern search; NULL when it is stale. */
    const char **next;
    uintmax_t number; /* of the last line seen */
    uintmax_t kept;
    bool binary; /* a NUL byte has been read */
    bool done;   /* nothing more to learn from this input */
};

/* One piece of output is complete: with --line-buffered it leaves now. */
static void record_done(const struct settings *s) {
    if (s->line_buffered)
        fflush(stdout);
    note_write_error();
}

/* A file's name, and what follows it: after, or a NUL byte with -Z. */
static void print_name(const struct settings *s, const char *name, char after) {
    fputs(name, stdout);
    putchar(s->null ? '\0' : after);
}

/* A line kept, its text of length bytes: counted, or printed as the
 * settings say.  text may be NULL where the settings print no lines. */
static void keep(struct input *in, const char *text, size_t length) {
    const struct settings *s = in->s;
    if (++in->kept == s->max_count)
        in->done = true;
    if (s->quiet) {
        quit = in->done = true;
        return;
    }
    if (s->list || s->list_without) {
        if (s->list)
            print_name(s, in->name, '\n');
        in->done = true;
    } else if (s->count) {
        return;
    } else if (in->binary && !s->text) {
        /* Its lines would be garbage on a terminal; that it matched is
         * news, not data, so it goes where messages go. */
        fprintf(stderr, "%s: %s: binary file matches\n", program, in->name);
        in->done = true;
        return;
    } else {
        if (s->prefix)
            print_name(s, in->name, ':');
        if (s->number)
            printf("%ju:", in->number);
        fwrite(text, 1, length, stdout);
        putchar('\n');
    }
    record_done(s);
    if (write_failed)
        in->done = true;
}

/* Whether the text [text, end) fits any pattern, matched as a C string:
 * *end is borrowed for its terminator. */
static bool fits(const struct settings *s, char *text, char *end) {
    const char saved = *end;
    *end = '\0';
    bool fit = false;
    for (size_t i = 0; i < s->pattern_count && !fit; ++i)
        fit = stripat(text, s->patterns[i].text) == 0;
    *end = saved;
    return fit;
}

/* Matches the line [start, end), trimmed as chopspace() trims.  found, if
 * not NULL, is where the search found by's literal, the first place of it
 * at or after the line's start. */
static void one_line(struct input *in, char *start, char *end, bool has_nul, bool known_unfit,
                     const struct pattern *by, const char *found) {
    ++in->number;
    char *text_end;
    char *text = trim(start, end, has_nul, &text_end);
    bool fit;
    if (known_unfit)
        fit = false;
    else if (by && by->facts.contains_only && found >= text && found + by->facts.literal_length <= text_end)
        /* Within the text the first place found is the matcher's too. */
        fit = true;
    else
        fit = fits(in->s, text, text_end);
    if (fit != in->s->invert) {
        keep(in, text, (size_t)(text_end - text));
        in->last_end = end;
    }
}

/* Lines of [p, end) that hold no literal of any pattern, so fit none. */
static void unfit_lines(struct input *in, char *p, char *end, bool has_nul) {
    const struct settings *s = in->s;
    if (!s->invert) {
        if (s->number)
            in->number += count_newlines(p, end);
        return;
    }
    if (p == end)
        return;
    if (s->count && !s->list && !s->list_without && !s->quiet && s->max_count == UINTMAX_MAX) {
        const uintmax_t n = count_lines(p, end);
        in->number += n;
        in->kept += n;
        return;
    }
    while (p < end && !in->done) {
        char *nl = memchr(p, '\n', (size_t)(end - p));
        char *next = nl ? nl + 1 : end;
        one_line(in, p, next, has_nul, true, NULL, NULL);
        p = next;
    }
}

/* The first place at or after pos (a line's start) where stristrn() finds
 * the literal in a line's text, the text ending at the line's first NUL;
 * NULL if there is none before lim (which is NUL).  No line wholly before the
 * line of the place found holds the literal in its text. */
static const char *find_literal(const struct pattern_facts *f, const char *pos, const char *lim, bool has_nul) {
    for (;;) {
        const char *q = stristrn(pos, f->literal, f->literal_length);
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
static char *next_candidate(struct input *in, char *pos, char *lim, bool has_nul, const struct pattern **by) {
    const struct settings *s = in->s;
    const char *best = lim;
    for (size_t i = 0; i < s->pattern_count; ++i) {
        if (!in->next[i] || in->next[i] < pos) {
            in->next[i] = find_literal(&s->patterns[i].facts, pos, lim, has_nul);
            if (!in->next[i])
                in->next[i] = lim;
        }
        if (in->next[i] < best) {
            best = in->next[i];
            *by = &s->patterns[i];
        }
    }
    return pos + (best - pos);
}

/* Whether the literal found at q, in the line that ends at line_end (its
 * newline, or the block's end), lies in the line's text whatever the line
 * holds around it: its first byte stops the leading trim, its last the
 * trailing one.  Then a '*literal*' line is decided without looking for
 * where it starts.  A line with a NUL is left to one_line(). */
static bool plainly_in_text(const struct pattern_facts *f, const char *q, const char *line_end, bool has_nul) {
    return !has_nul && f->literal_length <= (size_t)(line_end - q) && !leading_space[(unsigned char)q[0]] &&
           !trailing_space[(unsigned char)q[f->literal_length - 1]];
}

/* The complete lines [buf, lim) of an input; buf[lim] may be written while
 * the lines are matched and is restored. */
static void block(struct input *in, char *buf, char *lim) {
    const struct settings *s = in->s;
    const char saved = *lim;
    *lim = '\0';
    const bool has_nul = memchr(buf, '\0', (size_t)(lim - buf)) != NULL;
    if (has_nul)
        in->binary = true;
    for (size_t i = 0; i < s->pattern_count; ++i)
        in->next[i] = NULL;

    /* Kept lines are only counted, or only end the input. */
    const bool silent = s->quiet || s->list || s->list_without || s->count;

    char *pos = buf;
    while (pos < lim && !in->done) {
        if (!s->prefilter) {
            char *nl = memchr(pos, '\n', (size_t)(lim - pos));
            char *next = nl ? nl + 1 : lim;
            one_line(in, pos, next, has_nul, false, NULL, NULL);
            pos = next;
            continue;
        }
        const struct pattern *by = NULL;
        char *q = next_candidate(in, pos, lim, has_nul, &by);
        if (q == lim) {
            unfit_lines(in, pos, lim, has_nul);
            break;
        }
        char *nl = memchr(q, '\n', (size_t)(lim - q));
        char *end = nl ? nl + 1 : lim;
        if (silent && !s->invert && by->facts.contains_only &&
            plainly_in_text(&by->facts, q, nl ? nl : lim, has_nul)) {
            /* The search alone has decided every line up to the end of q's. */
            if (s->number)
                in->number += count_newlines(pos, q);
            ++in->number;
            keep(in, NULL, 0);
            in->last_end = end;
        } else {
            char *start = memrchr(pos, '\n', (size_t)(q - pos));
            start = start ? start + 1 : pos;
            unfit_lines(in, pos, start, has_nul);
            if (!in->done)
                one_line(in, start, end, has_nul, false, by, q);
        }
        pos = end;
    }
    *lim = saved;
}

/* What every input shares: the buffer, grown to the longest line, and the
 * search positions, one per pattern. */
struct scratch {
    char *data;
    size_t capacity; /* data holds one byte more, for a terminator */
    const char **next;
};

/* What the inputs so far have come to. */
struct totals {
    uintmax_t kept;
    bool failed; /* an input could not be read */
};

/* An input could not be read: said unless -s, and the status will be 2. */
static void input_error(const struct settings *s, struct totals *t, const char *name, int error) {
    if (!s->no_messages)
        fprintf(stderr, "%s: %s: %s\n", program, name, strerror(error));
    t->failed = true;
}

/* Whether the lines kept from fd would land in fd itself, to be read
 * again, for ever. */
static bool is_output(int fd, const struct settings *s) {
    struct stat st;
    return s->out_regular && !s->quiet && !s->list && !s->list_without && !s->count && s->max_count > 1 &&
           fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == s->out_dev && st.st_ino == s->out_ino;
}

/* Filters one input. */
static void filter(int fd, const char *name, const struct settings *s, struct scratch *b, struct totals *t) {
    if (is_output(fd, s)) {
        if (!s->no_messages)
            fprintf(stderr, "%s: %s: input file is also the output\n", program, name);
        t->failed = true;
        return;
    }
    struct input in = {name, NULL, s, b->next, 0, 0, false, false};
    /* -m 0 reads nothing; -L still names the input. */
    in.done = s->max_count == 0;
    /* Where the buffer's first byte lies in the file, if it can seek. */
    off_t base = fd == STDIN_FILENO ? lseek(fd, 0, SEEK_CUR) : -1;
    size_t length = 0;
    bool eof = false;
    while (!eof && !in.done) {
        if (b->capacity - length < block_size) {
            const size_t capacity = b->capacity ? b->capacity * 2 : 4 * (size_t)block_size;
            char *data = realloc(b->data, capacity + 1);
            if (!data) {
                fprintf(stderr, "%s: %s: %s\n", program, name, strerror(ENOMEM));
                t->failed = true;
                break;
            }
            b->data = data;
            b->capacity = capacity;
        }
        /* Read, not mapped: mapping a file cost more in page tables than
         * the copy it saves (docs/performance.md). */
        ssize_t got = read(fd, b->data + length, b->capacity - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            input_error(s, t, name, errno);
            break;
        }
        char *lim;
        if (got == 0) {
            eof = true;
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
        if (in.done && in.kept == s->max_count && base >= 0 && !s->quiet && !s->list && !s->list_without) {
            /* Standard input stops after its last line kept, for whoever
             * reads it next (a script's next command). */
            lseek(fd, base + (in.last_end - b->data), SEEK_SET);
            break;
        }
        if (base >= 0)
            base += lim - b->data;
        length -= (size_t)(lim - b->data);
        memmove(b->data, lim, length);
    }
    t->kept += in.kept;
    if (write_failed || s->quiet)
        return;
    if (s->list_without && in.kept == 0) {
        print_name(s, name, '\n');
        record_done(s);
    } else if (s->count && !s->list && !s->list_without) {
        if (s->prefix)
            print_name(s, name, ':');
        printf("%ju\n", in.kept);
        record_done(s);
    }
}

static void search(char *path, const char *name, bool command_line, const struct settings *s, struct scratch *b,
                   struct totals *t);

/* Filters the regular files under the directory path, depth first, the
 * directory's entries in the order it lists them; name is how path is
 * printed, dot_slash whether its "./" is left off the names inside. */
static void walk(char *path, const struct settings *s, struct scratch *b, struct totals *t, bool dot_slash) {
    /* "d//" names its files "d/f", not "d//f". */
    for (size_t n = strlen(path); n > 2 && path[n - 1] == '/' && path[n - 2] == '/'; --n)
        path[n - 1] = '\0';
    char *roots[] = {path, NULL};
    FTS *fts = fts_open(roots, FTS_NOCHDIR | (s->follow ? FTS_LOGICAL : FTS_PHYSICAL | FTS_COMFOLLOW), NULL);
    if (!fts) {
        input_error(s, t, path, errno);
        return;
    }
    FTSENT *e;
    errno = 0;
    while (!write_failed && !quit && (e = fts_read(fts)) != NULL) {
        const char *name = e->fts_path;
        if (dot_slash && strncmp(name, "./", 2) == 0)
            name += 2;
        switch (e->fts_info) {
            case FTS_F: search(e->fts_accpath, name, false, s, b, t); break;
            case FTS_DC:
                if (!s->no_messages)
                    fprintf(stderr, "%s: %s: warning: recursive directory loop\n", program, name);
                break;
            case FTS_DNR:
            case FTS_ERR:
            case FTS_NS: input_error(s, t, name, e->fts_errno); break;
            case FTS_SLNONE:
                /* Followed (-R), a link to nothing is a file that is missing. */
                if (s->follow)
                    input_error(s, t, name, ENOENT);
                break;
            default:
                /* Directories on the way, links not followed, and devices,
             * FIFOs and sockets, which only a command line names. */
                break;
        }
        errno = 0;
    }
    if (errno != 0 && !write_failed && !quit)
        input_error(s, t, path, errno);
    fts_close(fts);
}

/* Filters the file at path, printed as name, or with -r the files under it
 * when it is a directory that the command line named. */
static void search(char *path, const char *name, bool command_line, const struct settings *s, struct scratch *b,
                   struct totals *t) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        input_error(s, t, name, errno);
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        input_error(s, t, name, errno);
    } else if (s->recursive && command_line && S_ISDIR(st.st_mode)) {
        close(fd);
        /* A directory's files are many: named, unless -h said not. */
        struct settings named = *s;
        named.prefix |= !s->prefix_chosen;
        walk(path, &named, b, t, false);
        return;
    } else if (!command_line && !S_ISREG(st.st_mode)) {
        /* Replaced since the directory was read: not for us to read. */
    } else {
        filter(fd, name, s, b, t);
    }
    close(fd);
}

/* Patterns of -e and the operand, in order. */
struct pattern_list {
    struct pattern *items;
    size_t count;
};

static bool add_pattern(struct pattern_list *l, const char *text) {
    struct pattern *more = realloc(l->items, (l->count + 1) * sizeof *more);
    if (!more) {
        fprintf(stderr, "%s: %s\n", program, strerror(ENOMEM));
        return false;
    }
    l->items = more;
    l->items[l->count++] = (struct pattern){text, {NULL, 0, false, 0}};
    return true;
}

/* -m's NUM: decimal, a negative one for no limit, a huge one for as many as
 * there can be.  False if it is no number. */
static bool read_max_count(const char *text, uintmax_t *max) {
    char *end;
    errno = 0;
    const intmax_t n = strtoimax(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    *max = n < 0 ? UINTMAX_MAX : errno == ERANGE ? (uintmax_t)INTMAX_MAX : (uintmax_t)n;
    return true;
}

/* Reads the options and the pattern into s; *operands is set to the first
 * file operand.  Returns -1 to go on filtering, or the exit status when the
 * program is done (--help, --version, a usage error). */
static int read_command_line(int argc, char **argv, struct settings *s, struct pattern_list *l, int *operands) {
    enum { opt_help = 256, opt_version, opt_label, opt_line_buffered };
    static const struct option longs[] = {
        {"count", no_argument, NULL, 'c'},
        {"line-number", no_argument, NULL, 'n'},
        {"invert-match", no_argument, NULL, 'v'},
        {"quiet", no_argument, NULL, 'q'},
        {"silent", no_argument, NULL, 'q'},
        {"no-messages", no_argument, NULL, 's'},
        {"files-with-matches", no_argument, NULL, 'l'},
        {"files-without-match", no_argument, NULL, 'L'},
        {"max-count", required_argument, NULL, 'm'},
        {"with-filename", no_argument, NULL, 'H'},
        {"no-filename", no_argument, NULL, 'h'},
        {"label", required_argument, NULL, opt_label},
        {"null", no_argument, NULL, 'Z'},
        {"recursive", no_argument, NULL, 'r'},
        {"dereference-recursive", no_argument, NULL, 'R'},
        {"line-buffered", no_argument, NULL, opt_line_buffered},
        {"regexp", required_argument, NULL, 'e'},
        {"text", no_argument, NULL, 'a'},
        {"ignore-case", no_argument, NULL, 'i'},
        {"help", no_argument, NULL, opt_help},
        {"version", no_argument, NULL, opt_version},
        {NULL, 0, NULL, 0},
    };
    s->max_count = UINTMAX_MAX;
    s->stdin_name = "(standard input)";
    argv[0] = program;
    for (;;) {
        const int c = getopt_long(argc, argv, "cnvqslLm:HhZrRe:ai", longs, NULL);
        if (c == -1)
            break;
        switch (c) {
            case 'c': s->count = true; break;
            case 'n': s->number = true; break;
            case 'v': s->invert = true; break;
            case 'q': s->quiet = true; break;
            case 's': s->no_messages = true; break;
            /* The last of -l and -L counts. */
            case 'l':
                s->list = true;
                s->list_without = false;
                break;
            case 'L':
                s->list_without = true;
                s->list = false;
                break;
            case 'm':
                if (!read_max_count(optarg, &s->max_count)) {
                    fprintf(stderr, "%s: invalid max count\n", program);
                    return 2;
                }
                break;
            case 'H': s->prefix = s->prefix_chosen = true; break;
            case 'h':
                s->prefix = false;
                s->prefix_chosen = true;
                break;
            case opt_label: s->stdin_name = optarg; break;
            case 'Z': s->null = true; break;
            case 'R': s->recursive = s->follow = true; break;
            case 'r': s->recursive = true; break;
            case opt_line_buffered: s->line_buffered = true; break;
            case 'a': s->text = true; break;
            case 'i': break; /* case is always ignored; grep users say so anyway */
            case 'e':
                if (!add_pattern(l, optarg))
                    return 2;
                break;
            case opt_help: help(); return 0;
            case opt_version: printf("%s %s\n", program, TOVAN_VERSION); return 0;
            default:
                /* getopt_long() has named the fault, as grep's does. */
                return usage_error();
        }
    }
    int i = optind;
    if (l->count == 0) {
        if (i == argc)
            return usage_error();
        if (!add_pattern(l, argv[i++]))
            return 2;
    }
    s->patterns = l->items;
    s->pattern_count = l->count;
    s->prefilter = true;
    for (size_t k = 0; k < l->count; ++k) {
        struct pattern *p = &l->items[k];
        p->facts = pattern_analyse(p->text);
        if (p->facts.star_segments > pattern_max_star_segments) {
            fprintf(stderr,
                    "%s: pattern '%s' has %zu literal runs after wildcards; "
                    "the limit is %d\n",
                    program, p->text, p->facts.star_segments, pattern_max_star_segments);
            return 2;
        }
        s->prefilter &= p->facts.literal != NULL;
    }
    if (s->quiet)
        s->list = s->list_without = false;
    if (!s->prefix_chosen)
        s->prefix = argc - i > 1;
    struct stat out;
    if (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) {
        s->out_regular = true;
        s->out_dev = out.st_dev;
        s->out_ino = out.st_ino;
    }
    *operands = i;
    return -1;
}

/* Filters the inputs the operands name (standard input when there are
 * none, or with -r the working directory).  Returns the exit status. */
static int filter_operands(int argc, char **argv, int i, const struct settings *s, struct scratch *b) {
    struct totals t = {0, false};
    /* Nothing to keep: only -L has anything to say, and only of files. */
    if (s->max_count == 0 && !s->list_without)
        return 1;
    static char dot[] = ".";
    if (i == argc && s->recursive) {
        struct settings named = *s;
        named.prefix |= !s->prefix_chosen;
        walk(dot, &named, b, &t, true);
    } else if (i == argc) {
        filter(STDIN_FILENO, s->stdin_name, s, b, &t);
    }
    for (; i < argc && !write_failed && !quit; ++i) {
        if (strcmp(argv[i], "-") == 0)
            filter(STDIN_FILENO, s->stdin_name, s, b, &t);
        else
            search(argv[i], argv[i], true, s, b, &t);
    }
    return quit ? 0 : t.failed ? 2 : t.kept ? 0 : 1;
}
int main(int argc, char **argv) {
    /* Case and whitespace follow LC_ALL / LC_CTYPE; a locale that is not
     * installed leaves the C locale, as other commands do, silently. */
    setlocale(LC_ALL, "");
    learn_space();

    struct settings s = {0};
    struct pattern_list patterns = {NULL, 0};
    struct scratch b = {NULL, 0, NULL};
    int operands = 0;
    int status = read_command_line(argc, argv, &s, &patterns, &operands);
    if (status < 0) {
        b.next = calloc(s.pattern_count, sizeof *b.next);
        if (b.next) {
            status = filter_operands(argc, argv, operands, &s, &b);
        } else {
            fprintf(stderr, "%s: %s\n", program, strerror(ENOMEM));
            status = 2;
        }
    }
    /* The one way out: what was allocated is freed, so that leak checkers
     * see a clean exit, and a failed write to standard output is said. */
    free(b.next);
    free(b.data);
    free(patterns.items);
    return finish(status);
}
