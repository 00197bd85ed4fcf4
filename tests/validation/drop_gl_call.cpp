// A driver that ignores one GL call, put in front of the real one with LD_PRELOAD, so that a test
// can show what validation makes of it. QUILLORY_DROP_GL names the call: "glBlendFunc", or
// "glEnable:0x0B60" for glEnable of that capability alone (0x0B60: GL_FOG). Led by '!' the call
// is not dropped but crashes the process, as a faulty driver would.
#include <GLES/gl.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Dropped(const char* call, unsigned long argument = 0) {
    const char* drop = std::getenv("QUILLORY_DROP_GL");
    if (!drop)
        return false;
    const bool crash = drop[0] == '!';
    drop += crash ? 1 : 0;
    std::size_t length = std::strlen(call);
    if (std::strncmp(drop, call, length) != 0)
        return false;
    bool matches = drop[length] == '\0' ||
                   (drop[length] == ':' && std::strtoul(drop + length + 1, nullptr, 0) == argument);
    if (matches && crash)
        std::abort();
    return matches;
}

// The driver's own function. The program may load the GL with a module of its own, out of the
// global scope, where RTLD_NEXT does not look: then it is asked of the GL library itself.
template <typename Function> Function Next(const char* name) {
    void* function = dlsym(RTLD_NEXT, name);
    if (!function)
        if (void* gl = dlopen("libGLESv1_CM.so.1", RTLD_LAZY))
            function = dlsym(gl, name);
    return reinterpret_cast<Function>(function);
}

} // namespace

extern "C" {

GL_API void GL_APIENTRY glEnable(GLenum cap) {
    static auto next = Next<void (*)(GLenum)>("glEnable");
    if (!Dropped("glEnable", cap))
        next(cap);
}

GL_API void GL_APIENTRY glBlendFunc(GLenum source, GLenum destination) {
    static auto next = Next<void (*)(GLenum, GLenum)>("glBlendFunc");
    if (!Dropped("glBlendFunc"))
        next(source, destination);
}

GL_API void GL_APIENTRY glTexEnvx(GLenum target, GLenum name, GLfixed value) {
    static auto next = Next<void (*)(GLenum, GLenum, GLfixed)>("glTexEnvx");
    if (!Dropped("glTexEnvx"))
        next(target, name, value);
}

} // extern "C"
