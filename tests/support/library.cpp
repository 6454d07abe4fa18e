// SPDX-License-Identifier: MIT
#include "library.hpp"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without valgrind's header, under_valgrind() is always false.
#define RUNNING_ON_VALGRIND 0
#endif

namespace support {

asprintf_fn library_asprintf() {
    // Looked up once, on the first call; threads that arrive together wait for that one lookup.
    static asprintf_fn fn = [] {
        // RTLD_NOLOAD finds only a copy already loaded; the handle stays open, so the pointer
        // stays valid.
        void *lib = dlopen("libtovan.so.1", RTLD_LAZY | RTLD_NOLOAD);
        void *sym = lib ? dlsym(lib, "asprintf") : nullptr;
        if (!sym) {
            fprintf(stderr, "libtovan.so.1 or its asprintf not found: %s\n", dlerror());
            abort();
        }
        return reinterpret_cast<asprintf_fn>(sym);
    }();
    return fn;
}

bool under_valgrind() { return RUNNING_ON_VALGRIND != 0; }

}  // namespace support
