// Byte classification and case mapping for every function of the library.
//
// A byte is always looked up as unsigned char: plain char is signed here, and
// handing a negative value other than EOF to the <ctype.h> functions is
// undefined (0xFF would even read as EOF and lose its case in Latin-9).
//
// On glibc the current locale's tables are fetched once per call and indexed
// directly; the C++ <cctype> functions are out-of-line calls, far slower in a
// loop.  The tables are the ones isspace(), toupper() and tolower() read, so
// the answers are the same, and they are per thread (uselocale()).  Nothing is
// cached across calls.
#ifndef TOVAN_SRC_BYTES_HPP
#define TOVAN_SRC_BYTES_HPP

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>

namespace tovan {

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }

class Bytes {
public:
#if defined(__GLIBC__)
    Bytes()
        : class_(*__ctype_b_loc()), upper_(*__ctype_toupper_loc()),
          lower_(*__ctype_tolower_loc()) {}
    bool space(char c) const { return (class_[byte(c)] & _ISspace) != 0; }
    int upper(char c) const { return upper_[byte(c)]; }
    int lower(char c) const { return lower_[byte(c)]; }
#else
    bool space(char c) const { return isspace(byte(c)) != 0; }
    int upper(char c) const { return toupper(byte(c)); }
    int lower(char c) const { return tolower(byte(c)); }
#endif

    // strncasecmp(a, b, n) == 0: the bytes agree by tolower() up to n bytes
    // or up to a terminator they share.  Done here with the tables at hand;
    // a sanitizer's own strncasecmp knows only ASCII case.
    bool same_prefix(const char *a, const char *b, size_t n) const {
        for (; n; --n, ++a, ++b) {
            if (lower(*a) != lower(*b))
                return false;
            if (!*a)
                return true;
        }
        return true;
    }

#if defined(__GLIBC__)
private:
    const unsigned short *class_;
    const int32_t *upper_;
    const int32_t *lower_;
#endif
};

}  // namespace tovan

#endif
