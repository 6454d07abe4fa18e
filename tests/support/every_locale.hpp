// SPDX-License-Identifier: MIT
// Tests that run once in each test locale, as tests of their own, so that
// a failure names the locale: TEST_P on a fixture derived from
// support::EveryLocale, then TOVAN_IN_EVERY_LOCALE(fixture).
#ifndef TOVAN_TESTS_EVERY_LOCALE_HPP
#define TOVAN_TESTS_EVERY_LOCALE_HPP

#include <ctype.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "locales.hpp"

namespace support {

// The test's locale is the thread's from SetUp() to the end of the test.
class EveryLocale : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        scope_.emplace(GetParam());
        ASSERT_TRUE(scope_->ok()) << scope_->why();
    }
    void TearDown() override { scope_.reset(); }
    static const char *locale() { return GetParam(); }

private:
    std::optional<LocaleScope> scope_;
};

// "de_DE.ISO-8859-15" as a test name's last part: de_DE_ISO_8859_15.
inline std::string locale_test_name(const ::testing::TestParamInfo<const char *> &info) {
    std::string name = info.param;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

}  // namespace support

#define TOVAN_IN_EVERY_LOCALE(fixture)                                                     \
    INSTANTIATE_TEST_SUITE_P(Locale, fixture, ::testing::ValuesIn(::support::all_locales), \
                             ::support::locale_test_name)

#endif
