#include "platform/present.h"

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/run_report.h"

#include <GLES/gl.h>

namespace {
bool g_stopDemo = false;
bool g_closeWindow = false;

void Record(DemoInterruption interruption) {
    switch (interruption) {
    case DemoInterruption::Continue:
        break;
    case DemoInterruption::StopDemo:
        g_stopDemo = true;
        break;
    case DemoInterruption::CloseWindow:
        g_stopDemo = g_closeWindow = true;
        break;
    }
}
} // namespace

void FramePresenting() {
    CapturePresentedFrame();
}

bool FramePresented() {
    const WindowBackend& backend = CurrentBackend();
    // A window's swap draws the frame on this machine, but may only queue it on a GPU: a
    // measured frame is one the GL has finished.
    if (backend.presentQueuesFrame || g_reportingFrames)
        glFinish();
    if (g_reportingFrames)
        ReportFrameFinished();
    Record(backend.pollDuringDemo());
    return !g_stopDemo;
}

void DemoReturned(HWND window) {
    Record(CurrentBackend().endDemo(window));
}

void ClearDemoStopRequest() {
    g_stopDemo = g_closeWindow;
}

bool WindowCloseRequested() {
    return g_closeWindow;
}
