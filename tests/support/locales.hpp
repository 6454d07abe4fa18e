// SPDX-License-Identifier: MIT
// Locales for tests and fuzzers: C, C.UTF-8, and 8-bit locales generated
// with localedef at first use, some of them from the sources in
// tests/locales.  Nothing here needs GoogleTest, so the fuzzers use it too.
#ifndef TOVAN_TESTS_LOCALES_HPP
#define TOVAN_TESTS_LOCALES_HPP

#include <locale.h>

#include <string>

namespace support {

// Latin-9: 0xFF is the small letter whose capital is 0xBE.
inline constexpr const char *latin9 = "de_DE.ISO-8859-15";
// Latin-5 Turkish: 'i' upper-cases to 0xDD, and 0xFD to 'I'.
inline constexpr const char *turkish = "tr_TR.ISO-8859-9";
// Greek: final sigma 0xF2 and sigma 0xF3 share the capital 0xD3, whose lower
// case is 0xF3 alone; so 0xF2 is a candidate for 0xF3 that strncasecmp()
// tells apart.
inline constexpr const char *greek = "el_GR.ISO-8859-7";
// Maltese: 0xA9 (capital I with dot) is its own capital but lower-cases to
// 'i'; 0xB9 (dotless i) upper-cases to 'I' but is its own lower case.
inline constexpr const char *maltese = "mt_MT.ISO-8859-3";
// The hand-written ones; each source says what its tables hold.
// 0xA0 is whitespace as well: seven whitespace bytes.
inline constexpr const char *nbsp_space = "nbsp_space";
// The C locale, and 0xFF is whitespace as well: the last byte of the table.
inline constexpr const char *last_space = "last_space";
// The C locale, but the space is not whitespace: 9 to 13 alone are.
inline constexpr const char *controls_space = "controls_space";
// The C locale, and DEL (0x7F) is whitespace as well.
inline constexpr const char *del_space = "del_space";
// Thirteen whitespace bytes, seven of them above 0x80.
inline constexpr const char *many_spaces = "many_spaces";
// Eight whitespace bytes, two in each quarter of 0-255 (tab, space, 0x60,
// 0x7F, 0x85, 0xA0, 0xD7, 0xF7); line feed and carriage return are not.
inline constexpr const char *quarter_spaces = "quarter_spaces";
// No vertical tab in the whitespace; ten bytes with the capital 'A'; 'q'
// upper-cases to 0xD0; 'B' lower-cases to 'c'.
inline constexpr const char *odd_case = "odd_case_no_vt";
// The C locale's ASCII tables and one byte more in each: 0x1F is whitespace,
// '@' upper-cases to 'A', '^' lower-cases to 'c'; and 0xFA is a third 'k'.
inline constexpr const char *ascii_extras = "ascii_extras";
// Tables that map the terminator, which no scan may then read past.  The
// C six and the terminator are whitespace:
inline constexpr const char *nul_space = "nul_space";
// The terminator, the space and 0xA0 alone are whitespace:
inline constexpr const char *nul_nbsp_space = "nul_nbsp_space";
// Nothing is whitespace:
inline constexpr const char *no_space = "no_space";
// tolower() maps the terminator to 'a', toupper() maps 'A' to it:
inline constexpr const char *nul_case = "nul_case";
// tolower() maps 'X' to the terminator, toupper() maps it to 'Q':
inline constexpr const char *x_lower_nul = "x_lower_nul";
// Tables with one entry out of the usual shape, where a check of that
// shape that reads the wrong entry would pass.  0xFF upper-cases to 'Y':
inline constexpr const char *ff_upper_y = "ff_upper_y";
// 10 to 14, '!' and '$' are whitespace; the tab and the space are not:
inline constexpr const char *shifted_space = "shifted_space";
// 9 to 13 and '(' are whitespace; the space is not:
inline constexpr const char *paren_space = "paren_space";
// 'm' upper-cases to '&', a byte below 'M':
inline constexpr const char *m_upper_amp = "m_upper_amp";

// Every locale the behaviour is checked in.
inline constexpr const char *all_locales[] = {
    "C",         "C.UTF-8",    latin9,         turkish,        greek,       maltese,
    nbsp_space,  last_space,   controls_space, del_space,      many_spaces, quarter_spaces,
    odd_case,    ascii_extras, nul_space,      nul_nbsp_space, no_space,    nul_case,
    x_lower_nul, ff_upper_y,   shifted_space,  paren_space,    m_upper_amp,
};

// A locale object for name, generating it first when it is one of the
// above; nullptr (and the reason in *why, if given) if it cannot be had.
// Thread-safe; the objects live as long as the program.
locale_t get_locale(const char *name, std::string *why = nullptr);

// Makes name the calling thread's locale for the scope's lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const char *name);
    ~LocaleScope();
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
    bool ok() const { return previous_ != nullptr; }
    // Why the locale could not be had (empty when ok()).
    const std::string &why() const { return why_; }

private:
    locale_t previous_ = nullptr;
    std::string why_;
};

}  // namespace support

#endif
