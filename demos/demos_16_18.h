// Demos 16 to 18, all textured with the flag picture: the lit cube blended additively with depth
// testing off (one frame), the waving flag, and the turning cube in exponential fog.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo16, g_demo17, g_demo18;

void OnDemo16(HWND window);
void OnDemo17(HWND window);
void OnDemo18(HWND window);
