// The demo contract. A demo runs on the launcher's window: it takes the window handle, sets up
// its own fresh EGL context, draws one frame or a fixed number of frames, and returns. The EGL
// objects stay alive for the next demo; the launcher releases them when its window goes.
#pragma once

#include "platform/types.h"
#include "render/egl_context.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

// Printed, once, by every demo whose context cannot be set up.
inline constexpr const char* kEglFailedMessage = "EGL Initialize Failed\n";

// Demos 01 to 04: flat triangles and a square.
void OnDemo01(HWND window);
void OnDemo02(HWND window);
void OnDemo03(HWND window);
void OnDemo04(HWND window);
