// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <tovan.h>

#include "support/library.hpp"
#include "support/append.hpp"
#include "support/locales.hpp"

namespace {

struct AppendCase {
    const char *before;  // buffer contents; a NUL is added only when it fits in size
    size_t size;
    const char *text;
    const char *after;  // what the buffer reads afterwards
    int result;
    size_t total;
};

TEST(Vstrcatf, AppendsAllOrNothing) {
    const AppendCase cases[] = {
        {"abc", 10, "de", "abcde", 2, 5}, {"abc", 6, "de", "abcde", 2, 5},  // text and terminator fill the buffer
        {"abc", 5, "de", "abc", 0, 5},                                      // refused whole, never cut
        {"abcd", 4, "de", "abc", 0, 5},                                     // no terminator: cut at the last byte
        {"abc", 10, "", "abc", 0, 3},     {"", 1, "x", "", 0, 1},          {"", 1, "", "", 0, 0},
    };
    for (const AppendCase &t : cases) {
        SCOPED_TRACE(std::string("'") + t.before + "' size " + std::to_string(t.size) + " + '" + t.text + "'");
        char buf[128];
        memset(buf, 'Z', sizeof buf);
        memcpy(buf, t.before, strlen(t.before) + (strlen(t.before) < t.size));
        size_t total = 12345;
        EXPECT_EQ(support::append(buf, t.size, &total, "%s", t.text), t.result);
        EXPECT_EQ(total, t.total);
        EXPECT_STREQ(buf, t.after);
        EXPECT_EQ(buf[t.size], 'Z') << "wrote past the buffer";
        // A null total changes nothing else.
        memset(buf, 'Z', sizeof buf);
        memcpy(buf, t.before, strlen(t.before) + (strlen(t.before) < t.size));
        EXPECT_EQ(support::append(buf, t.size, nullptr, "%s", t.text), t.result);
        EXPECT_STREQ(buf, t.after);
    }
}

TEST(Vstrcatf, FormatsItsArgumentsOnce) {
    char buf[32] = "n=";
    size_t total = 0;
    EXPECT_EQ(support::append(buf, sizeof buf, &total, "%d-%s-%.2f", 42, "x", 0.5), 9);
    EXPECT_STREQ(buf, "n=42-x-0.50");
    EXPECT_EQ(total, 11u);
}

TEST(Vstrcatf, WithoutABufferOnlyMeasures) {
    size_t total = 0;
    EXPECT_EQ(support::append(nullptr, 10, &total, "%s", "de"), 0);
    EXPECT_EQ(total, 2u);
    char buf[4] = {'x', 'y', 'z', 'w'};
    total = 0;
    EXPECT_EQ(support::append(buf, 0, &total, "%s", "de"), 0);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(memcmp(buf, "xyzw", 4), 0);
    EXPECT_EQ(support::append(nullptr, 0, nullptr, "%s", "de"), 0);
}

TEST(Strprintf, LeavesTheWholeTextOrAnEmptyString) {
    struct {
        size_t size;
        const char *after;
        int result;
    } cases[] = {{10, "ab", 2}, {3, "ab", 2}, {2, "", 0}, {1, "", 0}};
    for (const auto &t : cases) {
        char buf[16] = "xyz";
        size_t total = 0;
        EXPECT_EQ(strprintf(buf, t.size, &total, "%s", "ab"), t.result) << t.size;
        EXPECT_STREQ(buf, t.after) << t.size;
        EXPECT_EQ(total, 2u) << t.size;
    }
    size_t total = 0;
    EXPECT_EQ(strprintf(nullptr, 5, &total, "%d", 12345), 0);
    EXPECT_EQ(total, 5u);
}

// In the C locale glibc cannot encode U+0100 for %ls: vsnprintf returns -1
// after writing the text before it.
const wchar_t unencodable[] = {0x100, 0};

TEST(Vstrcatf, FormatterFailureLeavesTheStringAsItWas) {
    support::LocaleScope scope("C");
    {
        char probe[16];
        ASSERT_LT(snprintf(probe, sizeof probe, "ab%ls", unencodable), 0)
            << "this C library encodes U+0100 in the C locale; the failure path is untested";
    }
    char buf[16] = "abc";
    size_t total = 0;
    EXPECT_EQ(support::append(buf, sizeof buf, &total, "xyz%ls", unencodable), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(total, SIZE_MAX);

    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: still cut as on success
    total = 0;
    EXPECT_EQ(support::append(full, sizeof full, &total, "%ls", unencodable), 0);
    EXPECT_STREQ(full, "abc");
    EXPECT_EQ(total, SIZE_MAX);

    total = 0;
    EXPECT_EQ(support::append(nullptr, 0, &total, "%ls", unencodable), 0);
    EXPECT_EQ(total, SIZE_MAX);

    char line[16] = "old";
    total = 0;
    EXPECT_EQ(strprintf(line, sizeof line, &total, "new%ls", unencodable), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(total, SIZE_MAX);
}

// A width past INT_MAX is refused as the format is read, with EOVERFLOW; a
// text that only grows past INT_MAX would take seconds to find out.  gcc sees
// the overflow in a literal and refuses the call, hence a format variable.
const char *const volatile too_wide = "x%2147483648d";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// The library sets no error of its own, but what the formatter left in errno
// is the caller's to read: nothing after the failure may overwrite it.
TEST(Formatters, FailureLeavesTheFormattersErrno) {
    const auto lib_asprintf = support::library_asprintf();
    support::LocaleScope scope("C");
    char buf[16];
    char *out = nullptr;
    const struct {
        const char *call;
        int error;
        std::function<void()> run;
    } cases[] = {
        {"vstrcatf %ls", EILSEQ, [&] { support::append(buf, sizeof buf, nullptr, "%ls", unencodable); }},
        {"strprintf %ls", EILSEQ, [&] { strprintf(buf, sizeof buf, nullptr, "%ls", unencodable); }},
        {"measure %ls", EILSEQ, [&] { support::append(nullptr, 0, nullptr, "%ls", unencodable); }},
        {"asprintf %ls", EILSEQ, [&] { lib_asprintf(&out, "%ls", unencodable); }},
        {"vstrcatf width", EOVERFLOW, [&] { support::append(buf, sizeof buf, nullptr, too_wide, 1); }},
        {"strprintf width", EOVERFLOW, [&] { strprintf(buf, sizeof buf, nullptr, too_wide, 1); }},
        {"measure width", EOVERFLOW, [&] { support::append(nullptr, 0, nullptr, too_wide, 1); }},
        {"asprintf width", EOVERFLOW, [&] { lib_asprintf(&out, too_wide, 1); }},
    };
    for (const auto &c : cases) {
        strcpy(buf, "abc");
        errno = 0;
        c.run();
        EXPECT_EQ(errno, c.error) << c.call << ": " << strerror(errno);
        EXPECT_EQ(out, nullptr) << c.call;
    }
}

#pragma GCC diagnostic pop

TEST(Asprintf, IsTheLibrarysOwn) {
    if (support::sanitized)
        GTEST_SKIP() << "the sanitizer runtime's asprintf comes first in this build";
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&asprintf), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    EXPECT_NE(strstr(info.dli_fname, "libtovan.so"), nullptr) << info.dli_fname;
}

TEST(Asprintf, ReturnsTheTextInAFreshBlock) {
    const auto lib_asprintf = support::library_asprintf();
    const std::string long_text(5000, 'y');
    for (const char *text : {"hello", "", long_text.c_str()}) {
        char *out = reinterpret_cast<char *>(1);
        EXPECT_EQ(lib_asprintf(&out, "%s", text), static_cast<int>(strlen(text)));
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, text);
        free(out);
    }
    char *out = nullptr;
    EXPECT_EQ(lib_asprintf(&out, "%05d|%-3s|%c", 42, "x", 'y'), 11);
    EXPECT_STREQ(out, "00042|x  |y");
    free(out);
}

TEST(Asprintf, FormatterFailureLeavesNothing) {
    const auto lib_asprintf = support::library_asprintf();
    support::LocaleScope scope("C");
    char *out = reinterpret_cast<char *>(1);
    EXPECT_LT(lib_asprintf(&out, "x%ls", unencodable), 0);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
