// A driver whose EGL configurations come in another order, put in front of the real one with
// LD_PRELOAD, so that a test can show what validation makes of it. QUILLORY_EGL_CONFIGS says how:
// "alpha-first", the configurations with alpha bits before those without (as many drivers list
// them), or "alpha-only", none without.
#include <EGL/egl.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" EGLBoolean eglChooseConfig(EGLDisplay display, const EGLint* attributes,
                                      EGLConfig* configs, EGLint size, EGLint* count) {
    using Choose = EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*);
    static auto next = reinterpret_cast<Choose>(dlsym(RTLD_NEXT, "eglChooseConfig"));
    const char* order = std::getenv("QUILLORY_EGL_CONFIGS");
    if (!order || !count)
        return next(display, attributes, configs, size, count);
    EGLint all = 0;
    if (!next(display, attributes, nullptr, 0, &all))
        return EGL_FALSE;
    std::vector<EGLConfig> list(static_cast<std::size_t>(all));
    if (all > 0 && !next(display, attributes, list.data(), all, &all))
        return EGL_FALSE;
    list.resize(static_cast<std::size_t>(all));
    auto alpha = [display](EGLConfig config) {
        EGLint bits = 0;
        eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &bits);
        return bits;
    };
    std::stable_partition(list.begin(), list.end(), [&](EGLConfig c) { return alpha(c) > 0; });
    if (std::strcmp(order, "alpha-only") == 0)
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](EGLConfig c) { return alpha(c) == 0; }),
            list.end());
    EGLint n = static_cast<EGLint>(list.size());
    if (!configs) {
        *count = n;
        return EGL_TRUE;
    }
    *count = std::min(n, size);
    std::copy_n(list.begin(), *count, configs);
    return EGL_TRUE;
}
