// SPDX-License-Identifier: MIT
// How the block scans are compiled (block_scans-inl.hpp): their reads
// exempt from the memory checkers, their short forms inlined, their rare
// branch laid out last.  Macros only.
#ifndef TOVAN_SRC_BLOCK_READS_HPP
#define TOVAN_SRC_BLOCK_READS_HPP

// The block reads are exempt from the memory checkers (see
// block_scans-inl.hpp).
#define TOVAN_BLOCK_READS __attribute__((no_sanitize_address, no_sanitize_thread))

// The short scans are forced inline into their callers, whose tests they
// take as constants.  Not under a sanitizer: inlined, they would lose their
// exemption, so there they stay functions of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVAN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVAN_SANITIZED 1
#endif
#endif
#if defined(TOVAN_SANITIZED)
#define TOVAN_SCAN_INLINE inline
#else
#define TOVAN_SCAN_INLINE __attribute__((always_inline)) inline
#endif

// The branch taken when a scan's first block holds its end, laid out as
// the rarer case, after the code that goes on: left to itself, gcc's guess
// flips with the code around the scan, and the short strings that go on
// past their first block then pay a taken branch.
#define TOVAN_LATER(x) __builtin_expect((x) != 0, 0)

#endif
