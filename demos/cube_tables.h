// The cube of edge 1 centred on the origin that many demos draw: six faces of four vertices,
// each face its own 4-vertex triangle strip starting at vertex 4 x face, counter-clockwise seen
// from outside.
#pragma once

#include <GLES/gl.h>

extern const GLfloat g_cubeVertices[24 * 3];
extern const GLfloat g_cubeTexCoords[24 * 2];
extern const GLfloat g_cubeFaceNormals[6 * 3];

// Face colours in drawing order: red for faces 0 and 1, green for 2 and 3, blue for 4 and 5.
extern const GLfloat g_cubeFaceColours[6 * 3];

// Draws the cube from the current vertex (and texture-coordinate) arrays, one strip per face,
// in face colours with alpha `alpha`, and with each face's normal when `withNormals` is set.
void DrawCubeInFaceColours(GLfloat alpha, bool withNormals);
