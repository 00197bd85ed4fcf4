// Demos 09 to 12: a cube of 16-bit integer vertices drawn face by face through index lists, an
// open box that shows back-face culling, a lit cube whose material follows the current colour,
// and a lit sphere with a specular highlight; one frame each.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo09, g_demo10, g_demo11, g_demo12;

void OnDemo09(HWND window);
void OnDemo10(HWND window);
void OnDemo11(HWND window);
void OnDemo12(HWND window);
