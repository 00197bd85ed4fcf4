// The launcher's start-up and the demos' EGL failure path, watched call by call. Every wrapped
// call is recorded in order and then passed on to the real library.
#include "support/run_main.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_calls;
int g_glCalls = 0;
// Contexts created and not yet destroyed, and the most there ever were at once.
int g_liveContexts = 0;
int g_mostLiveContexts = 0;

int Count(const std::string& name) {
    return static_cast<int>(std::count(g_calls.begin(), g_calls.end(), name));
}

// Runs the command line with the recorders emptied, so that they hold only its calls.
int RunRecorded(const std::vector<std::string>& args) {
    g_calls.clear();
    g_glCalls = 0;
    g_liveContexts = 0;
    g_mostLiveContexts = 0;
    return test::RunMain(args);
}
} // namespace

extern "C" {
EGLBoolean __real_eglTerminate(EGLDisplay);
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
EGLBoolean __real_eglInitialize(EGLDisplay, EGLint*, EGLint*);
void __real_glClear(GLbitfield);
void __real_glClearColor(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glDrawArrays(GLenum, GLint, GLsizei);
void __real_glVertexPointer(GLint, GLenum, GLsizei, const void*);
void __real_glMatrixMode(GLenum);
void __real_glEnableClientState(GLenum);
void __real_glViewport(GLint, GLint, GLsizei, GLsizei);
void __real_glGenTextures(GLsizei, GLuint*);
EGLContext __real_eglCreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
EGLBoolean __real_eglDestroyContext(EGLDisplay, EGLContext);

EGLContext __wrap_eglCreateContext(EGLDisplay d, EGLConfig c, EGLContext share, const EGLint* a) {
    EGLContext context = __real_eglCreateContext(d, c, share, a);
    if (context != EGL_NO_CONTEXT)
        g_mostLiveContexts = std::max(g_mostLiveContexts, ++g_liveContexts);
    return context;
}
EGLBoolean __wrap_eglDestroyContext(EGLDisplay d, EGLContext c) {
    EGLBoolean done = __real_eglDestroyContext(d, c);
    if (done)
        --g_liveContexts;
    return done;
}

EGLBoolean __wrap_eglTerminate(EGLDisplay d) {
    g_calls.push_back("eglTerminate");
    return __real_eglTerminate(d);
}
EGLBoolean __wrap_eglSwapBuffers(EGLDisplay d, EGLSurface s) {
    g_calls.push_back("eglSwapBuffers");
    return __real_eglSwapBuffers(d, s);
}
EGLBoolean __wrap_eglInitialize(EGLDisplay d, EGLint* major, EGLint* minor) {
    g_calls.push_back("eglInitialize");
    return __real_eglInitialize(d, major, minor);
}
void __wrap_glClear(GLbitfield m) {
    ++g_glCalls, __real_glClear(m);
}
void __wrap_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    ++g_glCalls, __real_glClearColor(r, g, b, a);
}
void __wrap_glDrawArrays(GLenum m, GLint f, GLsizei c) {
    ++g_glCalls, __real_glDrawArrays(m, f, c);
}
void __wrap_glVertexPointer(GLint s, GLenum t, GLsizei st, const void* p) {
    ++g_glCalls, __real_glVertexPointer(s, t, st, p);
}
void __wrap_glMatrixMode(GLenum m) {
    ++g_glCalls, __real_glMatrixMode(m);
}
void __wrap_glEnableClientState(GLenum a) {
    ++g_glCalls, __real_glEnableClientState(a);
}
void __wrap_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    ++g_glCalls, __real_glViewport(x, y, w, h);
}
void __wrap_glGenTextures(GLsizei n, GLuint* t) {
    ++g_glCalls, __real_glGenTextures(n, t);
}
}

namespace {

TEST(StartUp, TheStartUpDemoRunsThenTheContextIsReleasedOnceAfterIt) {
    ASSERT_EQ(RunRecorded({"--headless", "--no-sleep"}), 0);
    ASSERT_EQ(Count("eglTerminate"), 1);
    EXPECT_EQ(Count("eglSwapBuffers"), 500);
    EXPECT_EQ(g_calls.back(), "eglTerminate");
}

TEST(StartUp, ChosenDemosRunInOrderThenTheContextIsReleasedOnce) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(
        RunRecorded({"--headless", "--no-sleep", "--demo", "1", "--demo", "3", "--demo", "1"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<std::string> want = {"eglInitialize",  "eglSwapBuffers", "eglInitialize",
                                     "eglSwapBuffers", "eglInitialize",  "eglSwapBuffers",
                                     "eglTerminate"};
    EXPECT_EQ(g_calls, want);
}

// Each run lets the previous run's context and surface go, so a person clicking through the
// demos does not pile them up; the launcher's own shut-down releases the last.
TEST(ManyRuns, KeepOneContextAtATime) {
    std::vector<std::string> args = {"--headless", "--no-sleep"};
    for (int round = 0; round < 13; ++round)
        for (int n = 1; n <= 4; ++n)
            args.insert(args.end(), {"--demo", std::to_string(n)});
    ASSERT_EQ(RunRecorded(args), 0);
    EXPECT_EQ(Count("eglSwapBuffers"), 52);
    EXPECT_EQ(g_mostLiveContexts, 1);
    EXPECT_EQ(g_liveContexts, 0);
}

// Every demo, with no EGL driver to be had. Exits 0 when all went as it should; otherwise says
// what did not on stderr and exits 1.
[[noreturn]] void RunEveryDemoWithoutEgl() {
    std::vector<std::string> args = {"--headless", "--no-sleep"};
    std::string expected;
    for (int n = 1; n <= 33; ++n) {
        args.push_back("--demo");
        args.push_back(std::to_string(n));
        expected += "EGL Initialize Failed\n";
    }
    testing::internal::CaptureStdout();
    int status = RunRecorded(args);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    bool ok = status == 0 && out == expected && g_glCalls == 0 && Count("eglSwapBuffers") == 0;
    if (!ok)
        std::fprintf(stderr, "status %d, %d GL calls, %d presents; stdout:\n%s", status, g_glCalls,
                     Count("eglSwapBuffers"), out.c_str());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

// EGL reads its list of drivers once a process, so the driver is taken away in a process of the
// test's own.
TEST(EglUnavailable, EveryDemoSaysSoOnceAndMakesNoGlCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* name = "__EGL_VENDOR_LIBRARY_FILENAMES";
    ASSERT_EQ(setenv(name, "/nonexistent/quillory-no-vendor.json", 1), 0);
    EXPECT_EXIT(RunEveryDemoWithoutEgl(), testing::ExitedWithCode(0), "");
    unsetenv(name);
}

} // namespace
