// SPDX-License-Identifier: MIT
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>
#include <tovan.h>

namespace {

bool all_zero(const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// Fresh blocks are non-zero under GLIBC_TUNABLES=glibc.malloc.perturb (set by
// the test runner), so a missing clear shows.
TEST(MemMallocEx, ClearsANewBlock) {
    for (size_t size : {size_t{1}, size_t{16}, size_t{4096}, size_t{1} << 20}) {
        size_t got = 0;
        void *p = MemMallocEx(nullptr, size, &got, 0, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(got, size);
        EXPECT_TRUE(all_zero(p, size)) << size;
        free(p);
    }
}

TEST(MemMallocEx, ResizeKeepsTheContentsAndReportsTheSize) {
    size_t got = 0;
    char *p = static_cast<char *>(MemMallocEx(nullptr, 16, &got, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(got, 16u);
    memcpy(p, "0123456789abcdef", 16);
    p = static_cast<char *>(MemMallocEx(p, 32, &got, 1, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(got, 32u);
    EXPECT_EQ(memcmp(p, "0123456789abcdef", 16), 0);
    p = static_cast<char *>(MemMallocEx(p, 8, nullptr, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "01234567", 8), 0);
    free(p);
}

// NULL keeps one meaning, failure: a resize to 0 hands back a block that is
// the caller's to free (a leak or double free here shows under the memory
// checkers).
TEST(MemMallocEx, ResizeToZeroReturnsAFreshBlock) {
    for (int retry : {0, 1}) {
        void *p = MemMallocEx(nullptr, 64, nullptr, 0, 0);
        ASSERT_NE(p, nullptr);
        size_t got = 99;
        void *q = MemMallocEx(p, 0, &got, retry, 1);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(got, 0u);
        free(q);
    }
}

TEST(MemMallocEx, ZeroSizedNewBlock) {
    size_t got = 99;
    void *p = MemMallocEx(nullptr, 0, &got, 0, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(got, 0u);
    free(p);
}

// Sizes no address space can hold, whatever the word size: past half of it
// (more than any object may span) and all of it.  No allocator will ever
// meet them, so they fail at once with retry set too, with ENOMEM (a
// library that repeated them would never return).
TEST(MemMallocEx, ImpossibleRequestFailsEvenWithRetry) {
    for (int retry : {0, 1})
        for (size_t impossible : {SIZE_MAX / 2 + 1, SIZE_MAX}) {
            size_t got = 7;
            errno = 0;
            EXPECT_EQ(MemMallocEx(nullptr, impossible, &got, retry, 1), nullptr) << impossible;
            EXPECT_EQ(errno, ENOMEM);
            EXPECT_EQ(got, 7u);
            char *p = static_cast<char *>(MemMallocEx(nullptr, 4, nullptr, 0, 0));
            ASSERT_NE(p, nullptr);
            memcpy(p, "abc", 4);
            errno = 0;
            EXPECT_EQ(MemMallocEx(p, impossible, &got, retry, 0), nullptr) << impossible;
            EXPECT_EQ(errno, ENOMEM);
            EXPECT_EQ(got, 7u);
            EXPECT_STREQ(p, "abc");  // still the caller's
            free(p);
        }
}

}  // namespace
