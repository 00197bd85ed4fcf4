#include "demos/demo.h"

#include "demos/capture.h"
#include "demos/run_report.h"
#include "platform/system.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>

namespace {
// A request to stop the running demo (Escape, or the window's close), and to close the window,
// which also ends the program once the demo has returned.
bool g_stopDemo = false;
bool g_closeWindow = false;
int g_frameLimit = 0;
bool g_lastRunStopped = false;

void Record(WindowRequest request) {
    switch (request) {
    case WindowRequest::Continue:
        break;
    case WindowRequest::Stop:
        g_stopDemo = true;
        break;
    case WindowRequest::Close:
        g_stopDemo = g_closeWindow = true;
        break;
    }
}
} // namespace

BOOL StartDemo(HWND window) {
    if (!InitEGL(window)) {
        std::printf("EGL Initialize Failed\n");
        return FALSE;
    }
    return TRUE;
}

// The frame is captured just before it is presented and finished just after (so a presented
// frame is a drawn one, on every window system), and the window's requests are read, so that a
// stop is seen at the next frame even during a long demo.
BOOL PresentFrame() {
    CapturePresentedFrame();
    SwapEGL();
    // A window's swap draws the frame on this machine, but may only queue it on a GPU: a
    // measured frame is one the GL has finished.
    if (PresentQueuesFrames() || g_reportingFrames)
        glFinish();
    if (g_reportingFrames)
        ReportFrameFinished();
    Record(PollWindowRequests());
    return g_stopDemo ? FALSE : TRUE;
}

void LimitRunFrames(int frames) {
    g_frameLimit = frames;
}

void RunDemo(const Demo& demo, HWND window) {
    // An earlier request to stop a demo is forgotten; a close of the window is not.
    g_stopDemo = g_closeWindow;
    g_lastRunStopped = false;
    BeginDemoRun(demo.number);
    if (demo.prepare)
        demo.prepare();
    if (StartDemo(window) && (!demo.setUp || demo.setUp(window))) {
        // The errors are read where the demo's own calls end, before the runner's capture.
        if (g_reportingFrames)
            ReportGlErrors(-1);
        int frames = g_frameLimit > 0 ? std::min(demo.frames, g_frameLimit) : demo.frames;
        for (int frame = 0; frame < frames; ++frame) {
            demo.frame(frame);
            if (g_reportingFrames)
                ReportGlErrors(frame);
            if (!PresentFrame()) {
                g_lastRunStopped = frame + 1 < demo.frames || g_closeWindow;
                if (g_lastRunStopped && g_reportingFrames)
                    ReportRunStopped(InterruptSignal() != 0);
                break;
            }
            if (demo.pacing == Pacing::Pause30)
                Sleep(30);
        }
        if (demo.afterRun)
            demo.afterRun();
    }
    if (demo.release)
        demo.release();
    // A display that gives EGL no configuration ends the program once the demo has returned; the
    // run that found it out drew nothing, so there is nothing of it to save or to say.
    if (EglDisplayGivesNoConfiguration())
        return;
    EndDemoRun();
}

void DemoReturned(HWND window) {
    Record(ShowDialogAgain(window));
}

bool WindowCloseRequested() {
    return g_closeWindow;
}

bool LastRunStopped() {
    return g_lastRunStopped;
}
