// The demo contract. A demo runs on the launcher's window: it takes the window handle, starts
// with a fresh EGL context, draws one frame or a fixed number of frames, and returns. Every demo
// reads the same way: its tables, its set-up, its frame, and what it does after the run.
#pragma once

#include "platform/types.h"
#include "render/egl_context.h"

#include <GLES/gl.h>

// A demo's first step: InitEGL on the window. When the context cannot be set up it prints
// "EGL Initialize Failed\n" once and returns FALSE, and the demo returns at once without a GL
// call.
BOOL StartDemo(HWND window);

// Presents the finished frame with SwapEGL and hands it on: captured when asked for, drawn to
// the end, and the window's events read. FALSE once the run has been asked to stop (the
// window's close, or Escape): a loop demo then leaves its loop and does what it does after the
// run.
BOOL PresentFrame();
