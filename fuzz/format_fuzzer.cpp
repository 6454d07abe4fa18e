// vstrcatf, strprintf and asprintf against snprintf: the append happens
// whole or not at all, the total is right, and no byte outside the buffer
// (nor, when refused, inside the old string) changes.  The format comes
// from a small grammar, so that every argument matches its conversion.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tovan.h>

#include "support/library.hpp"
#include "support/append.hpp"
#include "fuzz.hpp"

namespace {

const wchar_t wide[] = {L'w', 0x100, 0};  // U+0100 fails in the C locale

// Conversions in the order their arguments are passed: a string, a wide
// string, an int.  Every entry but the last group's consumes its argument
// (an unused trailing argument is harmless, a skipped one is not).
const char *const string_specs[] = {"%.0s", "%s", "%12s", "%-5s|", "%.3s"};
const char *const wide_specs[] = {"%.0ls", "%ls"};
const char *const int_specs[] = {"", "%d", "%x", "%7d", "%-3d|", "%c", "%05u"};

std::string literal(fuzz::Input &in) {
    std::string s;
    for (unsigned n = in.byte() % 24; n; --n) {
        const char c = static_cast<char>(in.byte());
        s += c == '%' || c == '\0' ? '.' : c;
    }
    return s;
}

constexpr size_t fence = 16;
constexpr unsigned char canary = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const unsigned control = in.byte();
    fuzz::use_locale(control & 1);
    std::string fmt = literal(in);
    fmt += string_specs[in.byte() % 5];
    fmt += literal(in);
    fmt += wide_specs[in.byte() % 2];
    fmt += int_specs[in.byte() % 7];
    fmt += literal(in);
    const int num = static_cast<int>(in.byte() * 257u + in.byte());
    const size_t room = in.byte() % 80;   // the buffer's size
    size_t old_len = in.byte() % 81;      // its string; >= room: no terminator
    const std::string old = in.until_nul();
    const std::string str = in.rest();

    char want[512];
    const int n = snprintf(want, sizeof want, fmt.c_str(), str.c_str(), wide, num);
    if (n >= static_cast<int>(sizeof want))
        return 0;  // longer than this check follows

    // The buffer between two fences of canaries.
    unsigned char area[fence + 80 + fence];
    memset(area, canary, sizeof area);
    char *buf = reinterpret_cast<char *>(area + fence);
    const bool unterminated = old_len >= room;
    old_len = unterminated ? room : old_len;
    for (size_t i = 0; i < old_len; ++i)
        buf[i] = i < old.size() ? old[i] : 'o';
    if (!unterminated)
        buf[old_len] = '\0';
    unsigned char before[sizeof area];
    memcpy(before, area, sizeof area);

    const bool use_null = control & 2;
    size_t total = 12345;
    const int got = support::append(use_null ? nullptr : buf, room, &total, fmt.c_str(), str.c_str(), wide, num);
    FUZZ_CHECK(memcmp(area, before, fence) == 0);
    FUZZ_CHECK(memcmp(area + fence + room, before + fence + room, sizeof area - fence - room) == 0);
    if (use_null || room == 0) {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == (n < 0 ? SIZE_MAX : static_cast<size_t>(n)));
        FUZZ_CHECK(memcmp(area, before, sizeof area) == 0);
    } else if (unterminated) {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == (n < 0 ? SIZE_MAX : room - 1 + static_cast<size_t>(n)));
        FUZZ_CHECK(buf[room - 1] == '\0' && memcmp(buf, before + fence, room - 1) == 0);
    } else if (n >= 0 && old_len + static_cast<size_t>(n) < room) {
        FUZZ_CHECK(got == n);
        FUZZ_CHECK(total == old_len + static_cast<size_t>(n));
        FUZZ_CHECK(memcmp(buf, before + fence, old_len) == 0);
        FUZZ_CHECK(memcmp(buf + old_len, want, static_cast<size_t>(n) + 1) == 0);
    } else {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(total == (n < 0 ? SIZE_MAX : old_len + static_cast<size_t>(n)));
        FUZZ_CHECK(memcmp(buf, before + fence, old_len + 1) == 0);  // the old string, terminated
    }

    // strprintf: the whole text or the empty string.
    if (!use_null && room) {
        total = 12345;
        const int whole = strprintf(buf, room, &total, fmt.c_str(), str.c_str(), wide, num);
        const bool fits = n >= 0 && static_cast<size_t>(n) < room;
        FUZZ_CHECK(whole == (fits ? n : 0));
        FUZZ_CHECK(total == (n < 0 ? SIZE_MAX : static_cast<size_t>(n)));
        FUZZ_CHECK(fits ? strcmp(buf, want) == 0 : buf[0] == '\0');
        FUZZ_CHECK(memcmp(area + fence + room, before + fence + room, sizeof area - fence - room) == 0);
    }

    // asprintf: exactly the text, or null and a negative result.
    char *out = reinterpret_cast<char *>(1);
    const int a = support::library_asprintf()(&out, fmt.c_str(), str.c_str(), wide, num);
    if (n < 0) {
        FUZZ_CHECK(a < 0 && out == nullptr);
    } else {
        FUZZ_CHECK(a == n && out && memcmp(out, want, static_cast<size_t>(n) + 1) == 0);
        free(out);
    }
    return 0;
}
