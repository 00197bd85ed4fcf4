// Demos 05 to 08: model-view transforms, the depth test, an explicit viewport with an
// orthographic volume, and the flat-coloured cube; one frame each.
#pragma once

#include "platform/types.h"

void OnDemo05(HWND window);
void OnDemo06(HWND window);
void OnDemo07(HWND window);
void OnDemo08(HWND window);
