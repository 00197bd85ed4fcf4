// A sphere centred on the origin with its poles on the Z axis, drawn from vertex and normal
// arrays as one triangle strip per stack. The arrays are built on first use and kept for the
// next call with the same radius and counts.
#pragma once

#include <GLES/gl.h>

// The cached mesh: both arrays hold 2 x stacks x (slices + 1) points of three floats, or are
// null when there is no mesh. The counts are kept as floats.
struct SphereMesh {
    GLfloat* vertices;
    GLfloat* normals;
    GLfloat radius;
    GLfloat slices;
    GLfloat stacks;
};
extern SphereMesh g_sphereMesh;

// Writes 6 x stacks x (slices + 1) floats to each array: stack by stack, one point on the stack's
// upper ring then one on its lower ring for every slice edge, both ends included. The caller
// provides arrays of that size. Nothing is written for stacks <= 0 or slices < 0.
void BuildSphere(GLfloat radius, int stacks, int slices, GLfloat* vertices, GLfloat* normals);

// Draws the sphere with the current GL state; note slices before stacks here. A call with other
// values than the cached mesh frees it and builds a new one. Nothing is drawn, and the cache is
// left as it was, for stacks <= 0, slices < 0, or counts too large to index or to tell apart once
// kept as floats. When the new arrays cannot be allocated there is no mesh and nothing is drawn.
void DrawSphere(GLfloat radius, int slices, int stacks);
