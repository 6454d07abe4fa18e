// SPDX-License-Identifier: MIT
// Locales for tests: C, C.UTF-8, and 8-bit locales generated at first use.
#ifndef TOVAN_TESTS_LOCALES_HPP
#define TOVAN_TESTS_LOCALES_HPP

#include <locale.h>

namespace support {

// The 8-bit locales the tests rely on; both are generated with localedef.
// Latin-9: 0xFF is the small letter whose capital is 0xBE.
inline constexpr const char *latin9 = "de_DE.ISO-8859-15";
// Latin-5 Turkish: 'i' upper-cases to 0xDD, and 0xFD to 'I'.
inline constexpr const char *turkish = "tr_TR.ISO-8859-9";

// A locale object for name, generating it first when it is one of the above.
// Fails the calling test (and returns nullptr) if it cannot be had.
locale_t get_locale(const char *name);

// Makes name the calling thread's locale for the scope's lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const char *name);
    ~LocaleScope();
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
    bool ok() const { return previous_ != nullptr; }

private:
    locale_t previous_ = nullptr;
};

}  // namespace support

#endif
