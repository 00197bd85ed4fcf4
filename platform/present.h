// What becomes of every frame the program presents: captured just before, drawn to the end just
// after (so a presented frame is a drawn one, on every back end), and the window's events read,
// so that a request to stop is seen at the next frame even during a long demo.
#pragma once

#include "platform/types.h"

// Call with the finished frame current, just before it is presented.
void FramePresenting();
// Call just after presenting. False once the running demo has been asked to stop.
bool FramePresented();

// A demo has returned to the window: what arrived after its last frame is dropped as its frames'
// input was (a close request still counts), and the dialog is shown again over its last frame.
void DemoReturned(HWND window);

// A new demo run begins: an earlier request to stop the demo is forgotten, a close of the window
// is not.
void ClearDemoStopRequest();
// The window was asked to close while a demo ran: the program should end.
bool WindowCloseRequested();
