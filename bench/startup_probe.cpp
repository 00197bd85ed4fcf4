// The program, stopping at its first presented frame: prints the monotonic time of that frame in
// nanoseconds and exits. Lets the start-up benchmark time a real process from its start.
#include "launcher/command_line.h"

#include <EGL/egl.h>

#include <cstdio>
#include <ctime>
#include <unistd.h>

extern "C" EGLBoolean __wrap_eglSwapBuffers(EGLDisplay, EGLSurface) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(0);
}

int main(int argc, char** argv) {
    return QuilloryMain(argc, argv);
}
