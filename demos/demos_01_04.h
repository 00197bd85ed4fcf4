// Demos 01 to 04: the simplest pictures. Untransformed and translated triangles and a square,
// drawn with vertex arrays, flat white or with a colour per vertex, one frame each.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo01, g_demo02, g_demo03, g_demo04;

void OnDemo01(HWND window);
void OnDemo02(HWND window);
void OnDemo03(HWND window);
void OnDemo04(HWND window);
