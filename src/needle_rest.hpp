// SPDX-License-Identifier: MIT
// The needle's search past the first loop of find_needle() (needle.hpp):
// out of line, in needle_rest.cpp, since only long haystacks and needles
// that agree far get here.
#ifndef TOVAN_SRC_NEEDLE_REST_HPP
#define TOVAN_SRC_NEEDLE_REST_HPP

#include <stddef.h>

#include "locale_tables.hpp"

namespace tovan {

// Where the first loop left off: at its limit, with the rest of the
// haystack unsearched; or at a candidate that agrees with the needle
// further than the loop compares, which the rest compares first.
enum class LeftOff { at_limit, at_long_agreement };

// The first place from s on where the n bytes of needle agree with it as
// strncasecmp() sees it, or nullptr; s and needle are non-empty.
__attribute__((noinline)) const char *find_needle_rest(const CaseTable &upper, LazyLower &lower, const char *s,
                                                       const char *needle, size_t n, LeftOff left_off);

}  // namespace tovan

#endif
