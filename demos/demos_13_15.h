// Demos 13 to 15: the flag-textured cube under an ambient light, the same cube with the flag
// repeated on two of its faces, and four translucent bars blended over grey. One frame each.
#pragma once

#include "platform/types.h"

void OnDemo13(HWND window);
void OnDemo14(HWND window);
void OnDemo15(HWND window);
