/* SPDX-License-Identifier: MIT */
/*
 * Faults for the command's failure paths that no input reaches, put into
 * one run of it with LD_PRELOAD, as the environment asks:
 *
 *   TOVAN_FAULT_REALLOC=N        the program's own N-th call of realloc() fails
 *   TOVAN_FAULT_REALLOC_ABOVE=B  so do its own calls for more than B bytes
 *   TOVAN_FAULT_SIGNAL_MS=T      T ms after start a signal arrives whose
 *                                handler does not restart system calls, so a
 *                                read() waiting then fails with EINTR
 *   TOVAN_FAULT_LOG=FILE         a line is appended to FILE for each fault
 *                                made, so a test knows it was made
 *
 * "Own" calls are those from the executable, not from the C library (whose
 * own allocations, locale loading for one, would fail first otherwise).
 * Where the executable defines realloc() itself (a sanitizer's runtime
 * linked into it) the calls never reach this one and no fault is logged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

static void *(*real_realloc)(void *, size_t);
static long realloc_fail_at;      /* 0: none */
static size_t realloc_fail_above; /* 0: none */
static long own_reallocs;
static int log_fd = -1;

static void note(const char *what) {
    if (log_fd >= 0 && write(log_fd, what, strlen(what)) < 0)
        _exit(99);
}

static void on_alarm(int signal) {
    (void)signal;
    note("signal\n");
}

static void __attribute__((constructor)) setup(void) {
    /* POSIX's way of turning dlsym()'s answer into a function pointer. */
    void *found = dlsym(RTLD_NEXT, "realloc");
    memcpy(&real_realloc, &found, sizeof found);
    const char *log = getenv("TOVAN_FAULT_LOG");
    if (log)
        log_fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const char *at = getenv("TOVAN_FAULT_REALLOC");
    realloc_fail_at = at ? atol(at) : 0;
    const char *above = getenv("TOVAN_FAULT_REALLOC_ABOVE");
    realloc_fail_above = above ? (size_t)atoll(above) : 0;
    const char *ms = getenv("TOVAN_FAULT_SIGNAL_MS");
    if (ms) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_alarm; /* and no SA_RESTART */
        sigemptyset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, NULL);
        const long t = atol(ms);
        struct itimerval once = {{0, 0}, {t / 1000, (t % 1000) * 1000}};
        setitimer(ITIMER_REAL, &once, NULL);
    }
}

/* Whether the code at address belongs to the executable: the first object
 * the dynamic linker loaded. */
static int from_executable(const void *address) {
    Dl_info info;
    struct link_map *map = NULL;
    return dladdr1(address, &info, (void **)&map, RTLD_DL_LINKMAP) && map && !map->l_prev;
}

void *realloc(void *p, size_t n) {
    if (from_executable(__builtin_return_address(0))) {
        ++own_reallocs;
        if (own_reallocs == realloc_fail_at || (realloc_fail_above && n > realloc_fail_above)) {
            note("realloc failed\n");
            errno = ENOMEM;
            return NULL;
        }
    }
    return real_realloc(p, n);
}
