// Demos 05 to 08: model-view transforms, the depth test, an explicit viewport with an
// orthographic volume, and the flat-coloured cube; one frame each.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo05, g_demo06, g_demo07, g_demo08;

void OnDemo05(HWND window);
void OnDemo06(HWND window);
void OnDemo07(HWND window);
void OnDemo08(HWND window);
