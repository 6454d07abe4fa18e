// SPDX-License-Identifier: MIT
// Case-insensitive wildcard matching.
//
// Backtracking over the candidates of a literal run is what makes naive
// matchers exponential.  Here it is never needed, which bounds the time by
// text length times pattern length:
//
//  - A literal run followed by a wildcard only needs its leftmost occurrence.
//    What follows starts with a wildcard run, whose question marks take the
//    same number of bytes wherever it starts and whose star lets the text run
//    on; so every continuation open from a later occurrence is open from the
//    leftmost one too, at the same depth.
//  - A literal run that ends the pattern fits only where it ends the text.
//
// So each literal run is searched once, and the worker recurses once per run.
#include <string.h>

#include <optional>

#include "export.hpp"
#include "locale_tables.hpp"
#include "needle.hpp"

namespace {

// Each literal run after a wildcard is searched one level deeper; the run at
// depth 15 can no longer be continued, so at most 14 of them can fit.
constexpr int max_depth = 15;

bool wildcard(char c) { return c == '*' || c == '?'; }

// The locale's tables, fetched once per match rather than at every level.
// Many patterns need only some of them (no whitespace in the head, no
// literal run after a wildcard), and each fetch is a call.
class Tables {
public:
    bool space(char c) {
        if (!space_)
            space_ = tovan::SpaceTable();
        return (*space_)(c);
    }
    int upper(char c) { return upper_table()(c); }
    const tovan::CaseTable &upper_table() {
        if (!upper_)
            upper_ = tovan::CaseTable::upper();
        return *upper_;
    }
    tovan::LazyLower lower;

private:
    std::optional<tovan::SpaceTable> space_;
    std::optional<tovan::CaseTable> upper_;
};

// The pattern ends after `length` bytes or at a NUL, whichever is first.  Only
// the remaining count is kept: `pattern + length` may not be a valid pointer.
int stripat_r(const char *text, const char *pattern, size_t length, int depth, Tables &t) {
    if (!pattern || !text || depth > max_depth)
        return -1;

    // Head: compared in place, up to the first wildcard.
    for (;;) {
        if (length == 0 || *pattern == '\0')
            return *text ? -1 : 0;
        const char p = *pattern;
        if (p == '*')
            break;
        if (p == '?') {
            if (!*text)
                return -1;
            ++text;
            break;
        }
        if (t.space(p)) {
            // One or more whitespace bytes of any kind fit a whitespace run.
            // A table may call the terminator whitespace: it still ends both.
            if (!*text || !t.space(*text))
                return -1;
            do
                ++text;
            while (*text && t.space(*text));
            do {
                ++pattern;
                --length;
            } while (length && *pattern && t.space(*pattern));
            continue;
        }
        if (!*text || t.upper(*text) != t.upper(p))
            return -1;
        ++text;
        ++pattern;
        --length;
    }

    // Wildcard run: the pattern stands on a wildcard already dealt with.
    for (;;) {
        ++pattern;
        --length;
        if (length == 0 || *pattern == '\0')
            return 0;
        if (*pattern == '*')
            continue;
        if (*pattern != '?')
            break;
        if (!*text)
            return -1;
        ++text;
    }

    // A literal run, at least one byte long.
    size_t run = 1;
    while (run < length && pattern[run] && !wildcard(pattern[run]))
        ++run;
    const char *rest = pattern + run;
    const size_t rest_length = length - run;

    const char *from = text;
    if (rest_length == 0 || *rest == '\0') {
        const size_t left = strlen(text);
        if (left < run)
            return -1;
        from = text + (left - run);
    }
    // stristrn(from, pattern, run), with the tables at hand.  Where a table
    // lowers some pattern byte as it lowers the terminator, the search may
    // take the text's end for that byte; the run must lie within the text.
    const char *at = *from ? tovan::find_needle(t.upper_table(), t.lower, from, pattern, run) : nullptr;
    if (!at)
        return -1;
    for (size_t i = 0; i < run; ++i)  // inline: a call would cost more here
        if (!at[i])
            return -1;
    return stripat_r(at + run, rest, rest_length, depth + 1, t);
}

}  // namespace

TOVAN_API int stripat(const char *text, const char *pattern) noexcept {
    if (!pattern)
        return -1;
    // The pattern's NUL ends it as surely as its length would, so no bound.
    Tables t;
    return stripat_r(text, pattern, SIZE_MAX, 1, t);
}

TOVAN_API int stripatn(const char *text, const char *pattern, size_t n) noexcept {
    if (!pattern)
        return -1;
    Tables t;
    return stripat_r(text, pattern, n, 1, t);
}
