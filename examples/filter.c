/*
 * tovan-filter: print the lines of standard input that fit a pattern.
 *
 *     printf 'Report Final.TXT\nnotes.md\n' | tovan-filter 'report*.txt'
 *
 * Each line is trimmed first, so stray blanks and carriage returns do not
 * decide the match; case never does.  Without a pattern every line is kept.
 */
#define _GNU_SOURCE /* getline(); also shows that <stdio.h>'s asprintf agrees with ours */
#include <stdio.h>
#include <stdlib.h>

#include <tovan.h>

int main(int argc, char **argv) {
    const char *pattern = argc > 1 ? argv[1] : "*";
    char *line = NULL;
    size_t cap = 0;
    size_t seen = 0, kept = 0;

    while (getline(&line, &cap, stdin) >= 0) {
        const char *text = chopspace(line);
        ++seen;
        if (stripat(text, pattern) != 0)
            continue;
        ++kept;

        /* Most rows fit a small buffer; one that does not is refused whole
         * (never cut), and the total says how much room it needed. */
        char row[80];
        size_t need;
        strprintf(row, sizeof row, &need, "%4zu  %s", kept, text);
        if (need < sizeof row) {
            puts(row);
        } else {
            char *wide;
            if (asprintf(&wide, "%4zu  %s", kept, text) < 0) {
                perror("tovan-filter");
                free(line);
                return 1;
            }
            puts(wide);
            free(wide);
        }
    }
    free(line);

    char *summary;
    if (asprintf(&summary, "%zu of %zu lines fit '%s'", kept, seen, pattern) < 0) {
        perror("tovan-filter");
        return 1;
    }
    fprintf(stderr, "%s\n", summary);
    free(summary);
    return kept ? 0 : 1;
}
