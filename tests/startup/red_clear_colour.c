/* Preloaded into the program by the start-up suite, as a tracing tool would be: clears in red
   whatever colour is asked for, and passes the call on to the GL library found after itself. */
#define _GNU_SOURCE
#include <GLES/gl.h>
#include <dlfcn.h>

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    static void (*real)(GLclampf, GLclampf, GLclampf, GLclampf);
    (void)red, (void)green, (void)blue, (void)alpha;
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "glClearColor");
    real(1, 0, 0, 1);
}
