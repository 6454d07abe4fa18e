// SPDX-License-Identifier: MIT
// Where a function's answer lies in the string it was given, so that test
// expectations are positions: -1 for a null answer.
#ifndef TOVAN_TESTS_OFFSET_HPP
#define TOVAN_TESTS_OFFSET_HPP

namespace support {

inline long offset(const char *s, const char *p) { return p ? p - s : -1; }

}  // namespace support

#endif
