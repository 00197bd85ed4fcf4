// Demos 13 to 15: the flag-textured cube under an ambient light, the same cube with the flag
// repeated on two of its faces, and four translucent bars blended over grey. One frame each.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo13, g_demo14, g_demo15;

void OnDemo13(HWND window);
void OnDemo14(HWND window);
void OnDemo15(HWND window);
