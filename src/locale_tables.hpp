// SPDX-License-Identifier: MIT
// The calling thread's locale tables: which bytes are whitespace, and what
// each byte upper- and lower-cases to.
//
// A byte is always looked up as unsigned char: plain char is signed here, and
// handing a negative value other than EOF to the <ctype.h> functions is
// undefined (0xFF would even read as EOF and lose its case in Latin-9).
//
// On glibc the current locale's tables are fetched once per call and indexed
// directly; the C++ <cctype> functions are out-of-line calls, far slower in a
// loop.  The tables are the ones isspace(), toupper() and tolower() read, so
// the answers are the same, and they are per thread (uselocale()).  Each
// fetch is a call of its own, so a function takes only the tables it uses.
// Nothing is cached across calls: what a call derives from the tables (the
// bytes that share a capital, the whitespace bytes) lives on its stack.
#ifndef TOVAN_SRC_LOCALE_TABLES_HPP
#define TOVAN_SRC_LOCALE_TABLES_HPP

#include <ctype.h>
#include <stdint.h>

#include <optional>

namespace tovan {

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }

#if defined(__GLIBC__)
// The vector code reads these tables sixteen bytes at a time, as 16-bit
// class entries and 32-bit case entries.
static_assert(sizeof(**__ctype_b_loc()) == 2, "class table entries are not 16 bits");
static_assert(sizeof(**__ctype_toupper_loc()) == 4 && sizeof(**__ctype_tolower_loc()) == 4,
              "case table entries are not 32 bits");

class SpaceTable {
public:
    SpaceTable() : t_(*__ctype_b_loc()) {}
    bool operator()(char c) const { return (t_[byte(c)] & _ISspace) != 0; }
    // A locale may call the terminator whitespace (localedef builds one):
    // a scan that relies on the terminator ending a run must ask first.
    bool terminator() const { return (*this)('\0'); }
    const unsigned short *raw() const { return t_; }

private:
    const unsigned short *t_;
};

class CaseTable {
public:
    static CaseTable upper() { return CaseTable(*__ctype_toupper_loc()); }
    static CaseTable lower() { return CaseTable(*__ctype_tolower_loc()); }
    int operator()(char c) const { return t_[byte(c)]; }
    const int32_t *raw() const { return t_; }

private:
    explicit CaseTable(const int32_t *t) : t_(t) {}
    const int32_t *t_;
};
#else
class SpaceTable {
public:
    bool operator()(char c) const { return isspace(byte(c)) != 0; }
    bool terminator() const { return (*this)('\0'); }
};

class CaseTable {
public:
    static CaseTable upper() { return CaseTable(toupper); }
    static CaseTable lower() { return CaseTable(tolower); }
    int operator()(char c) const { return map_(byte(c)); }

private:
    explicit CaseTable(int (*map)(int)) : map_(map) {}
    int (*map_)(int);
};
#endif

// The lower-case table, fetched at its first use: a search that meets no
// candidate never compares.
class LazyLower {
public:
    const CaseTable &get() {
        if (!table_)
            table_ = CaseTable::lower();
        return *table_;
    }

private:
    std::optional<CaseTable> table_;
};

}  // namespace tovan

#endif
