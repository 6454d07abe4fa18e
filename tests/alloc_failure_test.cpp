// SPDX-License-Identifier: MIT
// Allocation failure, injected: this program replaces malloc, calloc, realloc
// and free with versions that forward to glibc's allocator unless told to
// fail.  The memory checkers replace the allocator themselves (and the
// injector would then do nothing), so it is built and run without them.
#include <errno.h>
#include <malloc.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <functional>

#include <gtest/gtest.h>
#include <tovan.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

// Calls counted while armed; those numbered first..last (from 1) fail.
struct Injector {
    bool armed = false;
    unsigned calls = 0, first = 0, last = 0;
    unsigned mallocs = 0, callocs = 0, reallocs = 0, frees = 0;
    unsigned injected = 0, injected_total = 0;
    size_t last_size = 0;
    // Set when a block of exactly this size is had.
    size_t watch = 0;
    bool watched = false;
    void *freed = nullptr;
    bool realloc_to_zero = false;
    // Bytes a grown realloc() adds are filled with this, to show they are kept.
    int grow_fill = -1;
    // Blocks obtained while armed (or adopted) and not yet released; a
    // release of anything else while armed is a double or foreign free.
    void *live[64] = {};
    unsigned live_count = 0;
    unsigned bad_frees = 0;
    // Requests past PTRDIFF_MAX seen while armed.  After give_in of them the
    // allocator hands out one byte instead of failing, so that a caller
    // repeating such a request ends, and its test fails rather than hangs.
    unsigned impossible = 0;
    static constexpr unsigned give_in = 100;

    bool impossible_request(size_t size) { return armed && size > size_t{PTRDIFF_MAX} && ++impossible > give_in; }

    // An injected failure sets errno as glibc's allocator does.
    bool should_fail() {
        if (!armed)
            return false;
        ++calls;
        if (calls < first || calls > last)
            return false;
        ++injected;
        ++injected_total;
        errno = ENOMEM;
        return true;
    }
    void obtained(void *p) {
        if (armed && p && live_count < 64)
            live[live_count++] = p;
        watched |= armed && p && last_size == watch;
    }
    void adopt(void *p) {
        if (p && live_count < 64)
            live[live_count++] = p;
    }
    void released(void *p) {
        for (unsigned i = 0; i < live_count; ++i)
            if (live[i] == p) {
                live[i] = live[--live_count];
                return;
            }
        ++bad_frees;
    }
};
Injector inject;

// From now on, fail `count` requests starting with the `first`-th; `owned`
// is a block the caller already holds.
void arm(unsigned first, unsigned count, void *owned = nullptr) {
    Injector fresh;
    fresh.first = first;
    fresh.last = first + count - 1;
    fresh.injected_total = inject.injected_total;
    fresh.adopt(owned);
    inject = fresh;
    inject.armed = true;
}
void disarm() { inject.armed = false; }
constexpr unsigned forever = UINT32_MAX / 2;

}  // namespace

extern "C" void *malloc(size_t size) {
    if (inject.armed)
        ++inject.mallocs, inject.last_size = size;
    if (inject.impossible_request(size))
        size = 1;
    void *p = inject.should_fail() ? nullptr : __libc_malloc(size);
    inject.obtained(p);
    return p;
}

extern "C" void *calloc(size_t n, size_t size) {
    if (inject.armed)
        ++inject.callocs, inject.last_size = n * size;
    void *p = inject.should_fail() ? nullptr : __libc_calloc(n, size);
    inject.obtained(p);
    return p;
}

extern "C" void *realloc(void *p, size_t size) {
    if (inject.armed) {
        ++inject.reallocs;
        inject.last_size = size;
        inject.realloc_to_zero |= size == 0;
    }
    if (inject.impossible_request(size))
        size = 1;
    if (inject.should_fail())
        return nullptr;
    const size_t old = p ? malloc_usable_size(p) : 0;
    void *q = __libc_realloc(p, size);
    if (q && inject.armed) {
        if (p)
            inject.released(p);
        inject.obtained(q);
        if (inject.grow_fill >= 0 && size > old)
            memset(static_cast<char *>(q) + old, inject.grow_fill, size - old);
    }
    return q;
}

extern "C" void free(void *p) {
    if (inject.armed && p) {
        ++inject.frees;
        inject.freed = p;
        inject.released(p);
    }
    __libc_free(p);
}

namespace {

// The pauses between repeated requests, recorded while armed instead of
// slept: at most as many as the test fails requests.
struct Pauses {
    long ns[64] = {};
    unsigned count = 0;
};
Pauses pauses;

}  // namespace

extern "C" int nanosleep(const struct timespec *want, struct timespec *left) {
    if (!inject.armed)
        return clock_nanosleep(CLOCK_REALTIME, 0, want, left);
    if (pauses.count < 64)
        pauses.ns[pauses.count] = want->tv_sec * 1000000000L + want->tv_nsec;
    ++pauses.count;
    return 0;
}

namespace {

TEST(AsprintfAllocation, FailureLeavesNullAndNothingAllocated) {
    char *out = reinterpret_cast<char *>(1);
    arm(1, forever);
    const int n = asprintf(&out, "%s-%d", "text", 42);
    disarm();
    EXPECT_EQ(n, -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_GE(inject.injected, 1u);
    EXPECT_EQ(inject.frees, 0u);
}

TEST(AsprintfAllocation, AllocatesExactlyTheTextAndItsTerminator) {
    char *out = nullptr;
    arm(forever, 1);
    const int n = asprintf(&out, "%s-%d", "text", 42);
    disarm();
    ASSERT_EQ(n, 7);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "text-42");
    EXPECT_EQ(inject.mallocs + inject.callocs + inject.reallocs, 1u);
    EXPECT_EQ(inject.last_size, 8u);
    free(out);
}

// The k-th allocation fails, once and from then on, for every k until the
// call needs no more: each run leaves null and no block, or the whole text.
// Widths 300 and 3000: a text that fits the stack buffer, and one that is
// formatted a second time into its block.
TEST(AsprintfAllocation, EveryAllocationCanFail) {
    unsigned injected = 0;
    for (int width : {300, 3000})
        for (unsigned count : {1u, forever}) {
            for (unsigned k = 1;; ++k) {
                char *out = reinterpret_cast<char *>(1);
                arm(k, count);
                const int n = asprintf(&out, "%s|%*d|%ls", "abc", width, 7, L"wide");
                disarm();
                injected += inject.injected;
                EXPECT_EQ(inject.bad_frees, 0u);
                if (n < 0) {
                    EXPECT_EQ(out, nullptr);
                    EXPECT_GE(inject.injected, 1u);
                    EXPECT_EQ(inject.live_count, 0u) << "leaked with allocation " << k << " failing";
                    continue;
                }
                EXPECT_EQ(inject.live_count, 1u) << "leaked with allocation " << k << " failing";
                ASSERT_EQ(n, 3 + 1 + width + 1 + 4);
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(strncmp(out, "abc|", 4), 0);
                EXPECT_EQ(strcmp(out + n - 6, "7|wide"), 0);
                free(out);
                if (inject.injected == 0)
                    break;  // nothing left to fail
            }
        }
    printf("asprintf: %u allocation failures injected\n", injected);
}

// glibc's formatter allocates for itself on a long enough fraction, in both
// passes: a failure in the second, after the block was had, must free it.
TEST(AsprintfAllocation, TheFormattersOwnAllocationsCanFailInEitherPass) {
    arm(forever, 1);
    char *out = nullptr;
    const int full = asprintf(&out, "%.100000f|%s", 1.5, "x");
    disarm();
    ASSERT_EQ(full, 100004);
    free(out);
    const unsigned needed = inject.mallocs + inject.callocs + inject.reallocs;
    ASSERT_GE(needed, 3u) << "the formatter allocates nothing here: this test shows nothing";
    unsigned after_block = 0;
    for (unsigned k = 1; k <= needed; ++k) {
        out = reinterpret_cast<char *>(1);
        arm(k, 1);
        inject.watch = static_cast<size_t>(full) + 1;
        const int n = asprintf(&out, "%.100000f|%s", 1.5, "x");
        disarm();
        EXPECT_EQ(inject.bad_frees, 0u);
        if (n < 0) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(inject.live_count, 0u) << "leaked with allocation " << k << " failing";
            after_block += inject.watched;
            continue;
        }
        ASSERT_EQ(n, full);
        EXPECT_EQ(strncmp(out, "1.5000", 6), 0);
        EXPECT_EQ(strcmp(out + n - 2, "|x"), 0);
        EXPECT_EQ(inject.live_count, 1u) << "leaked with allocation " << k << " failing";
        free(out);
    }
    EXPECT_GT(after_block, 0u) << "no failure came after the block was had";
}

TEST(MemMallocExAllocation, FailingWithoutRetryStoresNothing) {
    for (bool resize : {false, true}) {
        void *block = resize ? malloc(16) : nullptr;
        size_t got = 7;
        arm(1, forever);
        void *p = MemMallocEx(block, 32, &got, 0, 1);
        disarm();
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(got, 7u);
        EXPECT_EQ(inject.calls, 1u);
        EXPECT_EQ(inject.frees, 0u) << "the caller's block was released";
        free(block);
    }
}

TEST(MemMallocExAllocation, RetryRepeatsUntilTheAllocatorGivesIn) {
    for (bool resize : {false, true}) {
        for (unsigned failures : {1u, 2u, 30u}) {
            char *block = resize ? static_cast<char *>(malloc(16)) : nullptr;
            if (block)
                memcpy(block, "0123456789abcdef", 16);
            size_t got = 0;
            arm(1, failures);
            char *p = static_cast<char *>(MemMallocEx(block, 32, &got, 1, 0));
            disarm();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(inject.calls, failures + 1);
            EXPECT_EQ(got, 32u);
            if (resize) {
                EXPECT_EQ(memcmp(p, "0123456789abcdef", 16), 0);
            }
            free(p);
        }
    }
}

// No allocator can ever give more than PTRDIFF_MAX bytes: such a request
// fails at once with retry as without, instead of being repeated for ever
// (the allocator here gives in after a hundred of them, so that repeating
// shows as a block returned), leaving ENOMEM, nothing stored and the
// caller's block as it was.
TEST(MemMallocExAllocation, ImpossibleRequestFailsAtOnceEvenWithRetry) {
    // Read at run time, since gcc warns of a constant size this large.
    volatile size_t past = size_t{PTRDIFF_MAX} + 1, all = SIZE_MAX;
    for (size_t size : {size_t{past}, size_t{all}})
        for (bool resize : {false, true})
            for (int retry : {0, 1}) {
                SCOPED_TRACE(testing::Message() << size << (resize ? " resize" : " new") << " retry " << retry);
                char *block = resize ? static_cast<char *>(malloc(16)) : nullptr;
                if (block)
                    memcpy(block, "0123456789abcde", 16);
                size_t got = 7;
                arm(forever, 1, block);
                errno = 0;
                void *p = MemMallocEx(block, size, &got, retry, 0);
                const int error = errno;
                disarm();
                EXPECT_EQ(p, nullptr) << "after " << inject.impossible << " requests";
                EXPECT_EQ(error, ENOMEM) << strerror(error);
                EXPECT_LE(inject.impossible, 1u) << "the request was repeated";
                EXPECT_EQ(got, 7u);
                EXPECT_EQ(inject.frees, 0u) << "the caller's block was released";
                if (p) {
                    free(p);  // and block with it, if it was resized
                    continue;
                }
                if (block) {
                    EXPECT_STREQ(block, "0123456789abcde");
                }
                free(block);
            }
}

// A shortage that lasts must not spin a core, nor hold the caller for long
// once memory is back: the first repetitions go at once, then the pauses
// grow, to a millisecond or more and no more than a few.
TEST(MemMallocExAllocation, RetriesAtOnceThenWithGrowingPauses) {
    for (unsigned failures : {1u, 2u, 40u}) {
        pauses = Pauses();
        arm(1, failures);
        void *p = MemMallocEx(nullptr, 32, nullptr, 1, 0);
        disarm();
        ASSERT_NE(p, nullptr);
        free(p);
        EXPECT_EQ(inject.calls, failures + 1);
        ASSERT_LE(pauses.count, 64u);
        if (failures < 3) {
            EXPECT_EQ(pauses.count, 0u) << failures << " failures";
            continue;
        }
        EXPECT_LT(pauses.count, failures) << "the first repetition waited";
        EXPECT_GE(pauses.count, failures / 2) << "most repetitions of a long shortage went at once";
        for (unsigned i = 0; i < pauses.count; ++i) {
            EXPECT_GT(pauses.ns[i], 0);
            EXPECT_LE(pauses.ns[i], 10 * 1000 * 1000L) << "pause " << i;
            if (i) {
                EXPECT_GE(pauses.ns[i], pauses.ns[i - 1]) << "pause " << i;
            }
        }
        EXPECT_GE(pauses.ns[pauses.count - 1], 1000 * 1000L) << "the pauses never grew to a millisecond";
    }
}

TEST(MemMallocExAllocation, ClearsOnlyANewBlock) {
    arm(forever, 1);
    unsigned char *p = static_cast<unsigned char *>(MemMallocEx(nullptr, 64, nullptr, 0, 1));
    disarm();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;

    arm(forever, 1);
    inject.grow_fill = 0xA5;
    size_t got = 0;
    p = static_cast<unsigned char *>(MemMallocEx(p, 4096, &got, 0, 1));
    disarm();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(got, 4096u);
    // The added bytes are as the allocator gave them.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[4095], 0xA5);
    free(p);
}

TEST(MemMallocExAllocation, ResizeToZeroNeverReleasesBeforeItSucceeds) {
    for (int retry : {0, 1}) {
        void *block = malloc(16);
        size_t got = 7;
        arm(1, retry ? 3 : forever, block);
        void *p = MemMallocEx(block, 0, &got, retry, 0);
        disarm();
        EXPECT_FALSE(inject.realloc_to_zero);
        if (!retry) {
            // Failed: the old block is untouched and still the caller's.
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(got, 7u);
            EXPECT_EQ(inject.frees, 0u);
            free(block);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(inject.frees, 1u);
        EXPECT_EQ(inject.freed, block);
        EXPECT_EQ(inject.bad_frees, 0u);
        free(p);
    }
}

// SQLite's method: fail the k-th allocation, once and from then on, for
// every k until the call needs no more, for a new block, a resize and a
// resize to 0, with and without retry (which cannot outlast a shortage that
// never ends, so it meets single failures only).
TEST(MemMallocExAllocation, EveryAllocationCanFail) {
    unsigned injected = 0;
    for (size_t from : {size_t{0}, size_t{16}})
        for (size_t to : {size_t{0}, size_t{40}, size_t{1} << 16})
            for (int retry : {0, 1})
                for (unsigned count : {1u, forever}) {
                    if (retry && count == forever)
                        continue;
                    for (unsigned k = 1;; ++k) {
                        void *block = from ? malloc(from) : nullptr;
                        size_t got = 7;
                        arm(k, count, block);
                        void *p = MemMallocEx(block, to, &got, retry, 1);
                        disarm();
                        SCOPED_TRACE(testing::Message() << from << " -> " << to << " retry " << retry
                                                        << " failing " << k << "+" << count);
                        EXPECT_EQ(inject.bad_frees, 0u);
                        injected += inject.injected;
                        if (!p) {
                            // Failed: nothing stored, the old block untouched and held.
                            EXPECT_EQ(retry, 0);
                            EXPECT_EQ(got, 7u);
                            EXPECT_EQ(inject.live_count, block ? 1u : 0u);
                            free(block);
                            continue;
                        }
                        EXPECT_EQ(got, to);
                        EXPECT_EQ(inject.live_count, 1u) << "leaked or lost a block";
                        EXPECT_EQ(inject.live[0], p);
                        free(p);
                        if (inject.injected == 0)
                            break;
                    }
                }
    EXPECT_GT(injected, 0u);
    printf("MemMallocEx: %u allocation failures injected\n", injected);
}

// A failed request leaves errno as the allocator set it, for the caller to
// report: nothing the library does after the failure may overwrite it.  The
// first two requests are more than any allocator gives, so glibc's own
// refusal is seen too; the others fail by injection.
TEST(Allocation, FailureLeavesENOMEM) {
    void *held = malloc(16);
    char *out = nullptr;
    // Past what any object may span on every word size (PTRDIFF_MAX itself is
    // 2 GiB on 32 bits, which malloc may give); read at run time, since gcc
    // warns of a constant.
    volatile size_t too_much = size_t{PTRDIFF_MAX} + 1;
    const struct {
        const char *call;
        bool injected;
        std::function<void *()> run;
    } cases[] = {
        {"MemMallocEx new, too much", false, [&] { return MemMallocEx(nullptr, too_much, nullptr, 0, 1); }},
        {"MemMallocEx resize, too much", false, [&] { return MemMallocEx(held, too_much, nullptr, 0, 0); }},
        {"MemMallocEx new", true, [&] { return MemMallocEx(nullptr, 32, nullptr, 0, 1); }},
        {"MemMallocEx resize", true, [&] { return MemMallocEx(held, 32, nullptr, 0, 0); }},
        {"MemMallocEx resize to 0", true, [&] { return MemMallocEx(held, 0, nullptr, 0, 0); }},
        {"asprintf", true, [&] { return asprintf(&out, "%s-%d", "text", 42) < 0 ? nullptr : out; }},
        {"asprintf, long text", true, [&] { return asprintf(&out, "%3000d", 7) < 0 ? nullptr : out; }},
    };
    for (const auto &c : cases) {
        // Armed either way, to count what is released; only injection fails.
        arm(c.injected ? 1 : forever, c.injected ? forever : 1, held);
        errno = 0;
        void *p = c.run();
        const int error = errno;
        disarm();
        EXPECT_EQ(p, nullptr) << c.call;
        EXPECT_EQ(error, ENOMEM) << c.call << ": " << strerror(error);
        EXPECT_EQ(inject.frees, 0u) << c.call;
    }
    free(held);
}

class InjectedSomething : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_GT(inject.injected_total, 0u) << "no allocation failure was injected: the "
                                                "allocator is not the one this program replaced";
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new InjectedSomething);

}  // namespace
