// SPDX-License-Identifier: MIT
// vstrcatf, strprintf and asprintf against snprintf: the append happens
// whole or not at all, the total is right, and no byte outside the buffer
// (nor, when refused, inside the old string) changes.  The format comes
// from a small grammar, so that every argument matches its conversion.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <tovan.h>

#include "support/append.hpp"
#include "support/library.hpp"
#include "fuzz.hpp"

namespace {

const wchar_t wide[] = {L'w', 0x100, 0};  // U+0100 fails in the C locale

// Conversions in the order their arguments are passed: a string, a wide
// string, an int.  Every entry but the last group's consumes its argument
// (an unused trailing argument is harmless, a skipped one is not).
const char *const string_conversions[] = {"%.0s", "%s", "%12s", "%-5s|", "%.3s"};
const char *const wide_conversions[] = {"%.0ls", "%ls"};
const char *const int_conversions[] = {"", "%d", "%x", "%7d", "%-3d|", "%c", "%05u"};

template <size_t N>
const char *pick(fuzz::Input &in, const char *const (&from)[N]) {
    return from[in.byte() % N];
}

constexpr size_t max_room = 80;
constexpr size_t fence = 16;
constexpr unsigned char canary = 0xA5;

std::string literal(fuzz::Input &in) {
    std::string s;
    for (unsigned n = in.byte() % 24; n; --n) {
        const char c = static_cast<char>(in.byte());
        s += c == '%' || c == '\0' ? '.' : c;
    }
    return s;
}

// One input: a format with its arguments, the buffer it is appended to,
// and what snprintf makes of the format.
struct Case {
    Case(fuzz::Input &in, unsigned control);

    std::string fmt;
    int num;
    size_t room;     // the buffer's size
    size_t old_len;  // its string; at least room: no terminator
    std::string old, str;
    bool use_null;  // a null buffer instead
    char want[512];
    int n;  // snprintf's result for fmt
};

Case::Case(fuzz::Input &in, unsigned control) : fmt(literal(in)) {
    fmt += pick(in, string_conversions);
    fmt += literal(in);
    fmt += pick(in, wide_conversions);
    fmt += pick(in, int_conversions);
    fmt += literal(in);
    num = static_cast<int>(in.byte() * 257u + in.byte());
    room = in.byte() % max_room;
    old_len = in.byte() % (max_room + 1);
    old = in.until_nul();
    str = in.rest();
    use_null = control & 2;
    n = snprintf(want, sizeof want, fmt.c_str(), str.c_str(), wide, num);
}

// The buffer between two fences of canaries, with a copy of the whole area
// from before the call.
class Fenced {
public:
    // Fills the buffer with c's old string, terminated unless it is as long
    // as the buffer or longer.
    explicit Fenced(const Case &c) : room_(c.room), unterminated_(c.old_len >= c.room) {
        memset(area_, canary, sizeof area_);
        old_len_ = unterminated_ ? c.room : c.old_len;
        for (size_t i = 0; i < old_len_; ++i)
            buf()[i] = i < c.old.size() ? c.old[i] : 'o';
        if (!unterminated_)
            buf()[old_len_] = '\0';
        memcpy(before_, area_, sizeof area_);
    }
    char *buf() { return reinterpret_cast<char *>(area_ + fence); }
    size_t old_len() const { return old_len_; }
    bool unterminated() const { return unterminated_; }
    // Nothing before the buffer or past its room changed.
    bool fences_hold() const {
        return memcmp(area_, before_, fence) == 0 &&
               memcmp(area_ + fence + room_, before_ + fence + room_, sizeof area_ - fence - room_) == 0;
    }
    bool unchanged() const { return memcmp(area_, before_, sizeof area_) == 0; }
    // The buffer's first len bytes are as they were.
    bool kept(size_t len) const { return memcmp(area_ + fence, before_ + fence, len) == 0; }

private:
    size_t room_, old_len_;
    bool unterminated_;
    unsigned char area_[fence + max_room + fence];
    unsigned char before_[sizeof area_];
};

// What snprintf reports for the text, as a total: SIZE_MAX when it failed.
size_t total_of(const Case &c, size_t base) { return c.n < 0 ? SIZE_MAX : base + static_cast<size_t>(c.n); }

void check_vstrcatf(const Case &c) {
    Fenced f(c);
    size_t total = 12345;
    const int got =
        support::append(c.use_null ? nullptr : f.buf(), c.room, &total, c.fmt.c_str(), c.str.c_str(), wide, c.num);
    FUZZ_CHECK(f.fences_hold());
    const size_t old_len = f.old_len();
    if (c.use_null || c.room == 0) {
        // Only measured.
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == total_of(c, 0));
        FUZZ_CHECK(f.unchanged());
    } else if (f.unterminated()) {
        // Repaired by a terminator at its last byte, and only measured.
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == total_of(c, c.room - 1));
        FUZZ_CHECK(f.buf()[c.room - 1] == '\0' && f.kept(c.room - 1));
    } else if (c.n >= 0 && old_len + static_cast<size_t>(c.n) < c.room) {
        // Appended whole.
        FUZZ_CHECK(got == c.n);
        FUZZ_CHECK(total == old_len + static_cast<size_t>(c.n));
        FUZZ_CHECK(f.kept(old_len));
        FUZZ_CHECK(memcmp(f.buf() + old_len, c.want, static_cast<size_t>(c.n) + 1) == 0);
    } else {
        // Refused: the old string, terminated, and nothing else.
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == total_of(c, old_len));
        FUZZ_CHECK(f.kept(old_len + 1));
    }
}

// strprintf: the whole text or the empty string.
void check_strprintf(const Case &c) {
    if (c.use_null || c.room == 0)
        return;
    Fenced f(c);
    size_t total = 12345;
    const int whole = strprintf(f.buf(), c.room, &total, c.fmt.c_str(), c.str.c_str(), wide, c.num);
    const bool fits = c.n >= 0 && static_cast<size_t>(c.n) < c.room;
    FUZZ_CHECK(whole == (fits ? c.n : 0));
    FUZZ_CHECK(total == total_of(c, 0));
    FUZZ_CHECK(fits ? strcmp(f.buf(), c.want) == 0 : f.buf()[0] == '\0');
    FUZZ_CHECK(f.fences_hold());
}

// asprintf: exactly the text, or null and a negative result.
void check_asprintf(const Case &c) {
    char *out = reinterpret_cast<char *>(1);
    const int a = support::library_asprintf()(&out, c.fmt.c_str(), c.str.c_str(), wide, c.num);
    if (c.n < 0) {
        FUZZ_CHECK(a < 0 && out == nullptr);
    } else {
        FUZZ_CHECK(a == c.n && out && memcmp(out, c.want, static_cast<size_t>(c.n) + 1) == 0);
        free(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    fuzz::use_locale(control & 1);  // before snprintf converts the wide string
    const Case c(in, control);
    if (c.n >= static_cast<int>(sizeof c.want))
        return 0;  // longer than these checks follow
    check_vstrcatf(c);
    check_strprintf(c);
    check_asprintf(c);
    return 0;
}
