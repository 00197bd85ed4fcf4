#include "demos/demo.h"

#include "platform/present.h"

#include <cstdio>

BOOL StartDemo(HWND window) {
    if (!InitEGL(window)) {
        std::printf("EGL Initialize Failed\n");
        return FALSE;
    }
    return TRUE;
}

BOOL PresentFrame() {
    FramePresenting();
    SwapEGL();
    return FramePresented() ? TRUE : FALSE;
}
