// A driver with the faults a CI runner has to tell apart, put in front of the real one with
// LD_PRELOAD: it hangs when fog is enabled (Demo18), crashes when the stencil test is (Demo20),
// and crashes every second process that sets an additive texture environment (Demo27), counting
// the processes in the file QUILLORY_FAKE_DRIVER_COUNT names.
#include "validation/next_call.h"

#include <GLES/gl.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// This process's number among those that asked, from 1.
int ProcessCount() {
    static int count = [] {
        const char* file = std::getenv("QUILLORY_FAKE_DRIVER_COUNT");
        int seen = 0;
        if (!file)
            return 1;
        if (std::FILE* in = std::fopen(file, "r")) {
            if (std::fscanf(in, "%d", &seen) != 1)
                seen = 0;
            std::fclose(in);
        }
        if (std::FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%d\n", seen + 1);
            std::fclose(out);
        }
        return seen + 1;
    }();
    return count;
}

} // namespace

extern "C" {

GL_API void GL_APIENTRY glEnable(GLenum cap) {
    static auto next = Next<void (*)(GLenum)>("glEnable");
    if (cap == GL_FOG)
        for (;;)
            pause();
    if (cap == GL_STENCIL_TEST)
        std::abort();
    next(cap);
}

GL_API void GL_APIENTRY glTexEnvx(GLenum target, GLenum name, GLfixed value) {
    static auto next = Next<void (*)(GLenum, GLenum, GLfixed)>("glTexEnvx");
    if (value == GL_ADD && ProcessCount() % 2 == 1)
        std::abort();
    next(target, name, value);
}

} // extern "C"
