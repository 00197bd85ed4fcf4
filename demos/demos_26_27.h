// Demos 26 and 27: the fixed-point indexed cube of Demo24 textured with pictures from the storage
// card, decoded at 64 x 64: one picture (Demo26), and two pictures added together on two texture
// units (Demo27). 100 frames each, the turn carried on from the previous run.
#pragma once

#include "demos/demo.h"

#include <GLES/gl.h>

// The records the demo index lists.
extern const Demo g_demo26, g_demo27;

void OnDemo26(HWND window);
void OnDemo27(HWND window);

// Kept and applied as Demo24's counter.
extern GLint g_demo26Angle;
extern GLint g_demo27Angle;

// One 16.16 texture coordinate pair a corner of the indexed cube, shared by the three faces that
// meet there, so several faces show the picture skewed.
extern const GLfixed g_shortCubeTexCoords[8 * 2];
