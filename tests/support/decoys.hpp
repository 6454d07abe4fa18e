// SPDX-License-Identifier: MIT
// Haystacks built against the linear scan that the candidate scan hands a
// haystack to once its candidates have cost too much: first a stretch where
// every candidate agrees with the needle nearly to its end (the budget is
// spent), then decoys (windows whose fold is the needle's but whose first
// byte has another capital, which the linear scan finds and its caller
// turns down), then windows at the needle's period with one byte broken.
// A scan that remembers a byte too many of a turned-down window takes the
// broken one.  Shared by the tests and the search fuzzer; nothing here
// needs GoogleTest.
#ifndef TOVAN_TESTS_DECOYS_HPP
#define TOVAN_TESTS_DECOYS_HPP

#include <ctype.h>
#include <stddef.h>

#include <string>

namespace support {

// A byte that lowers as y does but upper-cases otherwise, or 0 if the
// tables have none.
inline char other_capital(char y) {
    const int uy = static_cast<unsigned char>(y);
    for (int x = 1; x < 256; ++x)
        if (tolower(x) == tolower(uy) && toupper(x) != toupper(uy))
            return static_cast<char>(x);
    return '\0';
}

struct DecoyShape {
    char first;       // the needle's first byte
    char decoy;       // other_capital(first), or first itself where there is none
    size_t period;    // of the needle's repeating unit, 1 or more
    size_t length;    // of the needle, more than period
    bool periodic;    // else the unit's repetition ends in another byte
    unsigned decoys;  // turned-down windows in a row, 1 or 2
    size_t broken;    // the broken byte's place after the first decoy, from 1
};

// The first byte of candidates that folds like none of the needle's bytes
// and has no capital of its first: for fillers and breaks.
inline char unlike(const std::string &needle, const char *from) {
    for (const char *c = from; *c; ++c) {
        bool ok = toupper(static_cast<unsigned char>(*c)) != toupper(static_cast<unsigned char>(needle[0]));
        for (char b : needle)
            ok = ok && tolower(static_cast<unsigned char>(*c)) != tolower(static_cast<unsigned char>(b));
        if (ok)
            return *c;
    }
    return '#';
}

// Builds the needle and the haystack for a shape; the haystack stays under
// 4000 bytes.
inline void build_decoys(const DecoyShape &shape, std::string &needle, std::string &hay) {
    const size_t p = shape.period, m = shape.length;
    const char f = unlike(std::string(1, shape.first), "zqkw");
    std::string unit(1, shape.first);
    unit.append(p - 1, f);
    needle.clear();
    while (needle.size() < m)
        needle += unit;
    needle.resize(m);
    if (!shape.periodic)
        needle.back() = unlike(needle, "jvgp");
    const char brk = unlike(needle, "#%/!"), tail = unlike(needle, "byuo");

    // Candidates that agree but for the needle's last byte, until they have
    // cost a good deal more than twice the bytes passed.
    hay.clear();
    size_t spent = 0;
    while (spent < 2 * (4096 + 2 * hay.size()) && hay.size() < 3000) {
        hay.append(needle, 0, m - 1);
        hay += brk;
        for (size_t k = 0; k < m; k += p)
            spent += m - k + 16;
    }
    // The decoys, each where the needle would next occur, and after them
    // the needle's unit running on with one byte broken.
    std::string rest = shape.decoy + needle.substr(1);
    if (shape.periodic) {
        while (rest.size() < 2 * m + 3 * p)
            rest += unit[rest.size() % p];
        if (shape.decoys > 1)
            rest[p] = shape.decoy;
    } else {
        rest += needle + needle;
        if (shape.decoys > 1)
            rest[m] = shape.decoy;
    }
    if (shape.broken < rest.size())
        rest[shape.broken] = brk;
    hay += rest;
    hay.append(200, tail);
}

}  // namespace support

#endif
