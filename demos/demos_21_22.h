// Demos 21 and 22: the lit, textured cube turning for 100 frames, its picture "\SD Card\001.jpg"
// reduced to 64 x 64 RGB565, once drawn by the image decoder into a DirectDraw canvas (Demo21)
// and once decoded into an imaging bitmap (Demo22).
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo21, g_demo22;

void OnDemo21(HWND window);
void OnDemo22(HWND window);
