// SPDX-License-Identifier: MIT
// Whether the calling program runs under valgrind, which cannot tell the
// vector scans' block reads from overreads.
#ifndef TOVAN_SRC_VALGRIND_HPP
#define TOVAN_SRC_VALGRIND_HPP

// TOVAN_HAVE_VALGRIND_H is the build's configure-time answer; a build that
// gives none looks for the header itself.
#if !defined(TOVAN_HAVE_VALGRIND_H) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#define TOVAN_HAVE_VALGRIND_H 1
#endif
#endif
#ifndef TOVAN_HAVE_VALGRIND_H
#define TOVAN_HAVE_VALGRIND_H 0
#endif

#if TOVAN_HAVE_VALGRIND_H
#include <valgrind/valgrind.h>

namespace tovan {

// RUNNING_ON_VALGRIND, without its cost on a short string
// (docs/performance.md).  The macro's marker rotates %rdi four times, where
// the compiler keeps the first argument, the string, which every later
// step then waits for; and it builds its six request words on the stack,
// behind a clobber of all memory.  The request here is the same, its words
// constant, and %rdi is given up to the marker.  Outside valgrind the
// sequence does nothing and leaves 0 in the result.
inline bool under_valgrind() {
#if defined(__x86_64__) && defined(__linux__) && defined(__SPECIAL_INSTRUCTION_PREAMBLE)
    static const unsigned long request[6] = {VG_USERREQ__RUNNING_ON_VALGRIND, 0, 0, 0, 0, 0};
    unsigned long running = 0, marker;
    __asm__ volatile(__SPECIAL_INSTRUCTION_PREAMBLE "xchgq %%rbx,%%rbx"
                     : "+d"(running), "=D"(marker)
                     : "a"(request), "m"(request)
                     : "cc");
    return running != 0;
#else
    return RUNNING_ON_VALGRIND != 0;
#endif
}

}  // namespace tovan
#endif

#endif
