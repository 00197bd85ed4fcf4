// Demos 19 and 20, several passes a frame: one quad drawn three times with three bitmap textures
// (a base picture, a scrolling layer that multiplies it, a scrolling layer added on top), and a
// spinning, bobbing cube reflected in a translucent floor through the stencil buffer.
#pragma once

#include "demos/demo.h"

// The records the demo index lists.
extern const Demo g_demo19, g_demo20;

void OnDemo19(HWND window);
void OnDemo20(HWND window);
