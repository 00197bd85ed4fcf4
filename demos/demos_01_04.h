// Demos 01 to 04: the simplest pictures. Untransformed and translated triangles and a square,
// drawn with vertex arrays, flat white or with a colour per vertex, one frame each.
#pragma once

#include "platform/types.h"

void OnDemo01(HWND window);
void OnDemo02(HWND window);
void OnDemo03(HWND window);
void OnDemo04(HWND window);
