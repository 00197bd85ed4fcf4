// A faulty driver, put in front of the real one with LD_PRELOAD, so that a test can show what
// validation makes of a call ignored or changed. QUILLORY_DROP_GL holds one fault or several
// separated by ';', each
//
//   [!]NAME[:KEY][:CHANGE][%EVERY]
//
// NAME alone drops every call of it ("glBlendFunc"). KEY narrows it to the calls whose naming
// argument has that value: the capability of glEnable ("glEnable:0x0B60", GL_FOG), the pname of
// glFogf, glLightfv, glTexParameterx or glTexEnvx, the mode of glShadeModel or glDepthFunc, the
// matrix mode in force for glMultMatrixf and glLoadMatrixx. CHANGE passes the call on with its
// values changed instead: "+A", "*A" or "=A", then "@I,J" for the values it applies to (all when
// left out), e.g. "glClearColor:+0.125@0" or "glTexParameterx:0x2801:=0x2600". Values are
// counted after the naming argument (glLightfv's four parameters, glClearColor's four), in real
// units for 16.16 fixed-point values, so "glTranslatex:+0.5@0" moves half a unit. glTexImage2D's
// values are a texel's red, green and blue between 0 and 1; its CHANGE may be "swap", red and
// blue exchanged. EVERY limits the fault to frames 0, EVERY, 2 EVERY, ... of each context (a
// frame being what lies between two swaps). Led by '!' the call crashes the process instead, as
// a faulty driver would.
#include "validation/next_call.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Fault {
    std::string name;
    bool crash = false;
    bool keyed = false;
    double key = 0;
    char op = 0; // 0: drop; '+', '*', '=', or 's' for swap
    double amount = 0;
    std::vector<int> indexes; // empty: every value
    long every = 0;
};

std::vector<Fault> ReadFaults() {
    std::vector<Fault> faults;
    const char* text = std::getenv("QUILLORY_DROP_GL");
    std::string all = text ? text : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(';', start);
        std::string one = all.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? all.size() : end + 1;
        Fault f;
        if (!one.empty() && one[0] == '!') {
            f.crash = true;
            one.erase(0, 1);
        }
        if (std::size_t every = one.find('%'); every != std::string::npos) {
            f.every = std::strtol(one.c_str() + every + 1, nullptr, 0);
            one.erase(every);
        }
        std::size_t colon = one.find(':');
        f.name = one.substr(0, colon);
        while (colon != std::string::npos) {
            std::size_t next = one.find(':', colon + 1);
            std::string part =
                one.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
            colon = next;
            if (part == "swap") {
                f.op = 's';
            } else if (!part.empty() && std::strchr("+*=", part[0])) {
                f.op = part[0];
                f.amount = std::strtod(part.c_str() + 1, nullptr);
                if (std::size_t at = part.find('@'); at != std::string::npos)
                    for (const char* p = part.c_str() + at + 1; *p;) {
                        char* after = nullptr;
                        f.indexes.push_back(static_cast<int>(std::strtol(p, &after, 10)));
                        p = *after == ',' ? after + 1 : after + std::strlen(after);
                    }
            } else {
                f.keyed = true;
                f.key = static_cast<double>(std::strtoul(part.c_str(), nullptr, 0));
            }
        }
        faults.push_back(f);
    }
    return faults;
}

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = ReadFaults();
    return faults;
}

long g_frame = 0; // swaps since the context was made
GLenum g_matrixMode = GL_MODELVIEW;

bool Applies(const Fault& f, int index) {
    if (f.indexes.empty())
        return true;
    for (int i : f.indexes)
        if (i == index)
            return true;
    return false;
}

double Changed(const Fault& f, double value) {
    switch (f.op) {
    case '+':
        return value + f.amount;
    case '*':
        return value * f.amount;
    case '=':
        return f.amount;
    default:
        return value;
    }
}

// The fault that names this call (and its key, on this frame), or none.
const Fault* Find(const char* call, bool keyed, double key) {
    for (const Fault& f : Faults()) {
        if (f.name != call || (f.keyed && (!keyed || f.key != key)) ||
            (f.every > 0 && g_frame % f.every != 0))
            continue;
        if (f.crash)
            std::abort();
        return &f;
    }
    return nullptr;
}

// False when the call is to be dropped; else the values, changed when a fault says so.
bool Pass(const char* call, bool keyed, double key, double* values = nullptr, int count = 0) {
    const Fault* f = Find(call, keyed, key);
    if (!f)
        return true;
    if (f->op == 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (Applies(*f, i))
            values[i] = Changed(*f, values[i]);
    return true;
}

bool Pass(const char* call, double key) {
    return Pass(call, true, key);
}

GLfixed ToFixed(double value) {
    return static_cast<GLfixed>(std::lround(value * 65536));
}
double FromFixed(GLfixed value) {
    return value / 65536.0;
}

// Calls of four values or fewer, each as a double, passed on or dropped.
template <typename T, int N> struct Values {
    double v[N];
    explicit Values(const T* from, bool fixed = false) {
        for (int i = 0; i < N; ++i)
            v[i] = fixed ? FromFixed(static_cast<GLfixed>(from[i])) : static_cast<double>(from[i]);
    }
    T Get(int i, bool fixed = false) const {
        return fixed ? static_cast<T>(ToFixed(v[i])) : static_cast<T>(v[i]);
    }
};

// An array parameter changed in a copy, as many values as the call reads.
template <typename T>
const T* ChangedArray(const char* call, bool keyed, double key, const T* params, int count,
                      bool fixed, T* copy, bool& drop) {
    double values[16];
    for (int i = 0; i < count; ++i)
        values[i] = fixed ? FromFixed(static_cast<GLfixed>(params[i])) : params[i];
    drop = !Pass(call, keyed, key, values, count);
    for (int i = 0; i < count; ++i)
        copy[i] = fixed ? static_cast<T>(ToFixed(values[i])) : static_cast<T>(values[i]);
    return copy;
}

int LightValues(GLenum pname) {
    if (pname == GL_SPOT_DIRECTION)
        return 3;
    return pname >= GL_SPOT_EXPONENT && pname <= GL_QUADRATIC_ATTENUATION ? 1 : 4;
}

// A texture's texels with red, green and blue changed, for the 5-6-5 and byte layouts the
// demos upload; other layouts pass unchanged.
std::vector<unsigned char> ChangedTexels(const Fault& f, GLenum format, GLenum type, int width,
                                         int height, const void* pixels) {
    const int channels = format == GL_RGBA ? 4 : 3;
    const bool packed = type == GL_UNSIGNED_SHORT_5_6_5;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const std::size_t bytes = count * (packed ? 2 : channels);
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(pixels),
                                    static_cast<const unsigned char*>(pixels) + bytes);
    if ((packed && format != GL_RGB) || (!packed && type != GL_UNSIGNED_BYTE))
        return copy;
    const int maxima[3] = {packed ? 31 : 255, packed ? 63 : 255, packed ? 31 : 255};
    for (std::size_t i = 0; i < count; ++i) {
        int c[3];
        std::uint16_t word = 0;
        if (packed) {
            std::memcpy(&word, &copy[i * 2], 2);
            c[0] = word >> 11, c[1] = (word >> 5) & 63, c[2] = word & 31;
        } else {
            for (int k = 0; k < 3; ++k)
                c[k] = copy[i * channels + k];
        }
        double v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = static_cast<double>(c[k]) / maxima[k];
        if (f.op == 's')
            std::swap(v[0], v[2]);
        for (int k = 0; k < 3; ++k) {
            if (f.op != 's' && Applies(f, k))
                v[k] = Changed(f, v[k]);
            c[k] = static_cast<int>(std::lround(std::fmin(1, std::fmax(0, v[k])) * maxima[k]));
        }
        if (packed) {
            word = static_cast<std::uint16_t>(c[0] << 11 | c[1] << 5 | c[2]);
            std::memcpy(&copy[i * 2], &word, 2);
        } else {
            for (int k = 0; k < 3; ++k)
                copy[i * channels + k] = static_cast<unsigned char>(c[k]);
        }
    }
    return copy;
}

} // namespace

// Each call below reads its values, asks Pass and calls the driver with what it gives.
#define FORWARD(name, type, ...)                                                                   \
    static auto next = Next<type>(#name);                                                          \
    next(__VA_ARGS__)

extern "C" {

EGLAPI EGLContext EGLAPIENTRY eglCreateContext(EGLDisplay display, EGLConfig config,
                                               EGLContext share, const EGLint* attributes) {
    static auto next = Next<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(
        "eglCreateContext", "libEGL.so.1");
    g_frame = 0;
    g_matrixMode = GL_MODELVIEW;
    return next(display, config, share, attributes);
}

EGLAPI EGLBoolean EGLAPIENTRY eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static auto next =
        Next<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglSwapBuffers", "libEGL.so.1");
    ++g_frame;
    return next(display, surface);
}

GL_API void GL_APIENTRY glMatrixMode(GLenum mode) {
    g_matrixMode = mode;
    FORWARD(glMatrixMode, void (*)(GLenum), mode);
}

// Calls that switch something on or off, or draw: dropped whole.
GL_API void GL_APIENTRY glEnable(GLenum cap) {
    if (Pass("glEnable", cap)) {
        FORWARD(glEnable, void (*)(GLenum), cap);
    }
    // The demos never call glFrontFace: "glFrontFace:=0x0900" sets it as culling is switched on.
    if (const Fault* f = cap == GL_CULL_FACE ? Find("glFrontFace", false, 0) : nullptr;
        f && f->op == '=') {
        static auto frontFace = Next<void (*)(GLenum)>("glFrontFace");
        frontFace(static_cast<GLenum>(f->amount));
    }
}

GL_API void GL_APIENTRY glDisable(GLenum cap) {
    if (Pass("glDisable", cap)) {
        FORWARD(glDisable, void (*)(GLenum), cap);
    }
}

GL_API void GL_APIENTRY glEnableClientState(GLenum array) {
    if (Pass("glEnableClientState", array)) {
        FORWARD(glEnableClientState, void (*)(GLenum), array);
    }
}

GL_API void GL_APIENTRY glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    if (Pass("glNormalPointer", false, 0)) {
        FORWARD(glNormalPointer, void (*)(GLenum, GLsizei, const void*), type, stride, pointer);
    }
}

GL_API void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (Pass("glDrawArrays", mode)) {
        FORWARD(glDrawArrays, void (*)(GLenum, GLint, GLsizei), mode, first, count);
    }
}

GL_API void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                       const void* indices) {
    if (Pass("glDrawElements", mode)) {
        FORWARD(glDrawElements, void (*)(GLenum, GLsizei, GLenum, const void*), mode, count, type,
                indices);
    }
}

GL_API void GL_APIENTRY glActiveTexture(GLenum texture) {
    if (Pass("glActiveTexture", texture)) {
        FORWARD(glActiveTexture, void (*)(GLenum), texture);
    }
}

// Calls of one mode, which a fault may drop or replace.
#define MODE_CALL(name)                                                                            \
    GL_API void GL_APIENTRY name(GLenum mode) {                                                    \
        double v = mode;                                                                           \
        if (Pass(#name, true, mode, &v, 1)) {                                                      \
            FORWARD(name, void (*)(GLenum), static_cast<GLenum>(v));                               \
        }                                                                                          \
    }
MODE_CALL(glShadeModel)
MODE_CALL(glCullFace)
MODE_CALL(glDepthFunc)

GL_API void GL_APIENTRY glBlendFunc(GLenum source, GLenum destination) {
    double v[2] = {static_cast<double>(source), static_cast<double>(destination)};
    if (Pass("glBlendFunc", true, source, v, 2)) {
        FORWARD(glBlendFunc, void (*)(GLenum, GLenum), static_cast<GLenum>(v[0]),
                static_cast<GLenum>(v[1]));
    }
}

GL_API void GL_APIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    double v[3] = {static_cast<double>(func), static_cast<double>(ref), static_cast<double>(mask)};
    if (Pass("glStencilFunc", true, func, v, 3)) {
        FORWARD(glStencilFunc, void (*)(GLenum, GLint, GLuint), static_cast<GLenum>(v[0]),
                static_cast<GLint>(v[1]), static_cast<GLuint>(v[2]));
    }
}

GL_API void GL_APIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    double v[3] = {static_cast<double>(fail), static_cast<double>(zfail),
                   static_cast<double>(zpass)};
    if (Pass("glStencilOp", true, fail, v, 3)) {
        FORWARD(glStencilOp, void (*)(GLenum, GLenum, GLenum), static_cast<GLenum>(v[0]),
                static_cast<GLenum>(v[1]), static_cast<GLenum>(v[2]));
    }
}

GL_API void GL_APIENTRY glDepthMask(GLboolean flag) {
    double v = flag;
    if (Pass("glDepthMask", true, flag, &v, 1)) {
        FORWARD(glDepthMask, void (*)(GLboolean), static_cast<GLboolean>(v));
    }
}

// Calls of a name and one value: the name is the key.
#define PNAME_CALL(name, T, fixed)                                                                 \
    GL_API void GL_APIENTRY name(GLenum target, GLenum pname, T param) {                           \
        double v = fixed ? FromFixed(static_cast<GLfixed>(param)) : static_cast<double>(param);    \
        if (Pass(#name, true, pname, &v, 1)) {                                                     \
            FORWARD(name, void (*)(GLenum, GLenum, T), target, pname,                              \
                    fixed ? static_cast<T>(ToFixed(v)) : static_cast<T>(v));                       \
        }                                                                                          \
    }
// The demos give these enums (GL_LINEAR, GL_ADD), not 16.16 amounts.
PNAME_CALL(glTexEnvx, GLfixed, false)
PNAME_CALL(glTexParameterx, GLfixed, false)
PNAME_CALL(glTexParameterf, GLfloat, false)
PNAME_CALL(glLightf, GLfloat, false)
PNAME_CALL(glMaterialf, GLfloat, false)

GL_API void GL_APIENTRY glFogf(GLenum pname, GLfloat param) {
    double v = param;
    if (Pass("glFogf", true, pname, &v, 1)) {
        FORWARD(glFogf, void (*)(GLenum, GLfloat), pname, static_cast<GLfloat>(v));
    }
}

GL_API void GL_APIENTRY glFogfv(GLenum pname, const GLfloat* params) {
    GLfloat copy[4];
    bool drop = false;
    const GLfloat* p = ChangedArray("glFogfv", true, pname, params, pname == GL_FOG_COLOR ? 4 : 1,
                                    false, copy, drop);
    if (!drop) {
        FORWARD(glFogfv, void (*)(GLenum, const GLfloat*), pname, p);
    }
}

GL_API void GL_APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    GLfloat copy[4];
    bool drop = false;
    const GLfloat* p =
        ChangedArray("glLightfv", true, pname, params, LightValues(pname), false, copy, drop);
    if (!drop) {
        FORWARD(glLightfv, void (*)(GLenum, GLenum, const GLfloat*), light, pname, p);
    }
}

GL_API void GL_APIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    GLfloat copy[4];
    bool drop = false;
    const GLfloat* p = ChangedArray("glMaterialfv", true, pname, params,
                                    pname == GL_SHININESS ? 1 : 4, false, copy, drop);
    if (!drop) {
        FORWARD(glMaterialfv, void (*)(GLenum, GLenum, const GLfloat*), face, pname, p);
    }
}

GL_API void GL_APIENTRY glMultMatrixf(const GLfloat* m) {
    GLfloat copy[16];
    bool drop = false;
    const GLfloat* p = ChangedArray("glMultMatrixf", true, g_matrixMode, m, 16, false, copy, drop);
    if (!drop) {
        FORWARD(glMultMatrixf, void (*)(const GLfloat*), p);
    }
}

GL_API void GL_APIENTRY glMultMatrixx(const GLfixed* m) {
    GLfixed copy[16];
    bool drop = false;
    const GLfixed* p = ChangedArray("glMultMatrixx", true, g_matrixMode, m, 16, true, copy, drop);
    if (!drop) {
        FORWARD(glMultMatrixx, void (*)(const GLfixed*), p);
    }
}

GL_API void GL_APIENTRY glLoadMatrixx(const GLfixed* m) {
    GLfixed copy[16];
    bool drop = false;
    const GLfixed* p = ChangedArray("glLoadMatrixx", true, g_matrixMode, m, 16, true, copy, drop);
    if (!drop) {
        FORWARD(glLoadMatrixx, void (*)(const GLfixed*), p);
    }
}

// Calls of a few plain values, floating or 16.16 fixed point, with no key.
#define VALUES_CALL4(name, T, fixed)                                                               \
    GL_API void GL_APIENTRY name(T a, T b, T c, T d) {                                             \
        const T in[4] = {a, b, c, d};                                                              \
        Values<T, 4> v(in, fixed);                                                                 \
        if (Pass(#name, false, 0, v.v, 4)) {                                                       \
            FORWARD(name, void (*)(T, T, T, T), v.Get(0, fixed), v.Get(1, fixed), v.Get(2, fixed), \
                    v.Get(3, fixed));                                                              \
        }                                                                                          \
    }
#define VALUES_CALL3(name, T, fixed)                                                               \
    GL_API void GL_APIENTRY name(T a, T b, T c) {                                                  \
        const T in[3] = {a, b, c};                                                                 \
        Values<T, 3> v(in, fixed);                                                                 \
        if (Pass(#name, false, 0, v.v, 3)) {                                                       \
            FORWARD(name, void (*)(T, T, T), v.Get(0, fixed), v.Get(1, fixed), v.Get(2, fixed));   \
        }                                                                                          \
    }
#define VALUES_CALL6(name, T, fixed)                                                               \
    GL_API void GL_APIENTRY name(T a, T b, T c, T d, T e, T f) {                                   \
        const T in[6] = {a, b, c, d, e, f};                                                        \
        Values<T, 6> v(in, fixed);                                                                 \
        if (Pass(#name, false, 0, v.v, 6)) {                                                       \
            FORWARD(name, void (*)(T, T, T, T, T, T), v.Get(0, fixed), v.Get(1, fixed),            \
                    v.Get(2, fixed), v.Get(3, fixed), v.Get(4, fixed), v.Get(5, fixed));           \
        }                                                                                          \
    }
VALUES_CALL4(glClearColor, GLfloat, false)
VALUES_CALL4(glClearColorx, GLfixed, true)
VALUES_CALL4(glColor4f, GLfloat, false)
VALUES_CALL4(glColor4x, GLfixed, true)
VALUES_CALL4(glRotatef, GLfloat, false)
VALUES_CALL4(glRotatex, GLfixed, true)
VALUES_CALL3(glTranslatef, GLfloat, false)
VALUES_CALL3(glTranslatex, GLfixed, true)
VALUES_CALL3(glScalef, GLfloat, false)
VALUES_CALL3(glScalex, GLfixed, true)
VALUES_CALL3(glNormal3f, GLfloat, false)
VALUES_CALL6(glFrustumf, GLfloat, false)
VALUES_CALL6(glFrustumx, GLfixed, true)
VALUES_CALL6(glOrthof, GLfloat, false)
VALUES_CALL6(glOrthox, GLfixed, true)

GL_API void GL_APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    double v[4] = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                   static_cast<double>(height)};
    if (Pass("glViewport", false, 0, v, 4)) {
        FORWARD(glViewport, void (*)(GLint, GLint, GLsizei, GLsizei),
                static_cast<GLint>(std::lround(v[0])), static_cast<GLint>(std::lround(v[1])),
                static_cast<GLsizei>(std::lround(v[2])), static_cast<GLsizei>(std::lround(v[3])));
    }
}

GL_API void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format,
                                     GLenum type, const void* pixels) {
    using Function =
        void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static auto next = Next<Function>("glTexImage2D");
    const Fault* f = Find("glTexImage2D", true, level);
    if (f && f->op == 0)
        return;
    if (!f || !pixels) {
        next(target, level, internalformat, width, height, border, format, type, pixels);
        return;
    }
    std::vector<unsigned char> texels = ChangedTexels(*f, format, type, width, height, pixels);
    next(target, level, internalformat, width, height, border, format, type, texels.data());
}

} // extern "C"
