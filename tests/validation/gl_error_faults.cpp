// A driver that gets GL's errors wrong, put in front of the real one with LD_PRELOAD, so that a
// test can show what validation makes of it.
//   QUILLORY_ACCEPT_BAD_FRUSTUM=1   a frustum GL must reject (zNear <= 0, say) raises no error;
//                                   the matrix is left alone as a rejection leaves it, so only the
//                                   missing error tells.
//   QUILLORY_ERROR_AFTER=CALL[:N]   the N-th call of CALL in the process (every one without N)
//                                   is followed by a GL_INVALID_ENUM; CALL is glClear or
//                                   glBindTexture.
#include "validation/next_call.h"

#include <GLES/gl.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool AcceptsBadFrustum(float zNear, float zFar) {
    const char* accept = std::getenv("QUILLORY_ACCEPT_BAD_FRUSTUM");
    return accept && *accept == '1' && (zNear <= 0 || zFar <= 0 || zNear == zFar);
}

// After the call has gone to the driver.
void MaybeRaise(const char* call) {
    const char* after = std::getenv("QUILLORY_ERROR_AFTER");
    std::size_t length = std::strlen(call);
    if (!after || std::strncmp(after, call, length) != 0 ||
        (after[length] != '\0' && after[length] != ':'))
        return;
    static long calls = 0;
    ++calls;
    if (after[length] == ':' && std::strtol(after + length + 1, nullptr, 10) != calls)
        return;
    static auto enable = Next<void (*)(GLenum)>("glEnable");
    enable(0); // no capability: GL_INVALID_ENUM
}

} // namespace

extern "C" {

GL_API void GL_APIENTRY glFrustumx(GLfixed left, GLfixed right, GLfixed bottom, GLfixed top,
                                   GLfixed zNear, GLfixed zFar) {
    static auto next =
        Next<void (*)(GLfixed, GLfixed, GLfixed, GLfixed, GLfixed, GLfixed)>("glFrustumx");
    if (!AcceptsBadFrustum(static_cast<float>(zNear), static_cast<float>(zFar)))
        next(left, right, bottom, top, zNear, zFar);
}

GL_API void GL_APIENTRY glFrustumf(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top,
                                   GLfloat zNear, GLfloat zFar) {
    static auto next =
        Next<void (*)(GLfloat, GLfloat, GLfloat, GLfloat, GLfloat, GLfloat)>("glFrustumf");
    if (!AcceptsBadFrustum(zNear, zFar))
        next(left, right, bottom, top, zNear, zFar);
}

GL_API void GL_APIENTRY glClear(GLbitfield mask) {
    static auto next = Next<void (*)(GLbitfield)>("glClear");
    next(mask);
    MaybeRaise("glClear");
}

GL_API void GL_APIENTRY glBindTexture(GLenum target, GLuint texture) {
    static auto next = Next<void (*)(GLenum, GLuint)>("glBindTexture");
    next(target, texture);
    MaybeRaise("glBindTexture");
}

} // extern "C"
