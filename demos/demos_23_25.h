// Demos 23 to 25, the first written entirely with the fixed-point entry points and integer data:
// a spinning triangle with byte colours, and an indexed cube with one flat colour a face seen
// through an orthographic box and through a perspective frustum. 100 frames each, turning 11
// degrees a frame about Y and carrying on from where the previous run stopped.
#pragma once

#include "demos/demo.h"

#include <GLES/gl.h>

// The records the demo index lists.
extern const Demo g_demo23, g_demo24, g_demo25;

void OnDemo23(HWND window);
void OnDemo24(HWND window);
void OnDemo25(HWND window);

// Rotation counters in whole degrees, 0 at program start and never reset. Each frame reads its
// demo's counter for the Y turn and adds 1 at once, and 10 more after the frame; the sums and the
// shift into 16.16 degrees wrap at 32 bits, so the cube keeps turning however many runs it gets.
extern GLint g_demo23Angle;
extern GLint g_demo24Angle;
extern GLint g_demo25Angle;

// The counter as 16.16 degrees for glRotatex, and then one degree on.
GLfixed TakeFixedAngle(GLint& counter);
// The rest of a frame's 11 degrees, after the frame.
void FinishFixedAngle(GLint& counter);

// The indexed cube of edge 10 centred on the origin, shared with the textured Demos 26 and 27:
// eight corners, and six triangle strips of four indices, counter-clockwise seen from outside.
extern const GLshort g_shortCubeVertices[8 * 3];
extern const GLubyte g_shortCubeStrips[6][4];
