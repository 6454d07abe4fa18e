// SPDX-License-Identifier: MIT
// Building test strings.
#ifndef TOVAN_TESTS_TEXT_HPP
#define TOVAN_TESTS_TEXT_HPP

#include <stddef.h>

#include <string>

namespace support {

// s, times times over.
inline std::string repeat(const std::string &s, size_t times) {
    std::string out;
    out.reserve(s.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

}  // namespace support

#endif
