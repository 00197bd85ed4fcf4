#include "platform/present.h"

#include "platform/backend.h"
#include "platform/capture.h"

#include <GLES/gl.h>

namespace {
bool g_stopDemo = false;
bool g_closeWindow = false;
} // namespace

void FramePresenting() {
    CapturePresentedFrame();
}

bool FramePresented() {
    const WindowBackend& backend = CurrentBackend();
    if (backend.presentQueuesFrame)
        glFinish();
    switch (backend.pollDuringDemo()) {
    case DemoInterruption::Continue:
        break;
    case DemoInterruption::StopDemo:
        g_stopDemo = true;
        break;
    case DemoInterruption::CloseWindow:
        g_stopDemo = g_closeWindow = true;
        break;
    }
    return !g_stopDemo;
}

void ClearDemoStopRequest() {
    g_stopDemo = g_closeWindow;
}

bool WindowCloseRequested() {
    return g_closeWindow;
}
