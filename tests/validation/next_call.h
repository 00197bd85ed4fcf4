// The driver's own function, for the libraries the tests put in front of it with LD_PRELOAD. The
// program may load the GL with a module of its own, out of the global scope, where RTLD_NEXT
// does not look: then it is asked of the GL library itself.
#pragma once

#include <dlfcn.h>

template <typename Function>
Function Next(const char* name, const char* library = "libGLESv1_CM.so.1") {
    void* function = dlsym(RTLD_NEXT, name);
    if (!function)
        if (void* gl = dlopen(library, RTLD_LAZY))
            function = dlsym(gl, name);
    return reinterpret_cast<Function>(function);
}
