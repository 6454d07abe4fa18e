// SPDX-License-Identifier: MIT
// The library's own asprintf.  A program's calls to asprintf bind to the first
// definition in the search order: the library's in a plain build, but a
// sanitizer runtime interposes one of its own, so tests that must reach the
// library's take it from the library itself.
#ifndef TOVAN_TESTS_LIBRARY_HPP
#define TOVAN_TESTS_LIBRARY_HPP

namespace support {

using asprintf_fn = int (*)(char **out, const char *fmt, ...);

// Never null: the test aborts if the library cannot be found.
asprintf_fn library_asprintf();

// True when this program was built with a sanitizer, whose runtime puts its
// own versions of C library functions (asprintf, strncasecmp) first.
constexpr bool sanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// True when running under valgrind.
bool under_valgrind();

}  // namespace support

#endif
