#include "library.hpp"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

namespace support {

asprintf_fn library_asprintf() {
    static asprintf_fn fn = [] {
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

}  // namespace support
