#pragma once

// A symbol of a library opened with dlopen, typed; a missing symbol ends the test program.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace lifecycle {

template <class F> F Symbol(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (!address) {
        std::fprintf(stderr, "missing symbol %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(address);
}

} // namespace lifecycle
