#include "demos/cube_tables.h"

// clang-format off
const GLfloat g_cubeVertices[24 * 3] = {
    // front (z = +0.5)
    -0.5f, -0.5f,  0.5f,    0.5f, -0.5f,  0.5f,   -0.5f,  0.5f,  0.5f,    0.5f,  0.5f,  0.5f,
    // back (z = -0.5)
    -0.5f, -0.5f, -0.5f,   -0.5f,  0.5f, -0.5f,    0.5f, -0.5f, -0.5f,    0.5f,  0.5f, -0.5f,
    // left (x = -0.5)
    -0.5f, -0.5f,  0.5f,   -0.5f,  0.5f,  0.5f,   -0.5f, -0.5f, -0.5f,   -0.5f,  0.5f, -0.5f,
    // right (x = +0.5)
     0.5f, -0.5f, -0.5f,    0.5f,  0.5f, -0.5f,    0.5f, -0.5f,  0.5f,    0.5f,  0.5f,  0.5f,
    // top (y = +0.5)
    -0.5f,  0.5f,  0.5f,    0.5f,  0.5f,  0.5f,   -0.5f,  0.5f, -0.5f,    0.5f,  0.5f, -0.5f,
    // bottom (y = -0.5)
    -0.5f, -0.5f,  0.5f,   -0.5f, -0.5f, -0.5f,    0.5f, -0.5f,  0.5f,    0.5f, -0.5f, -0.5f,
};

const GLfloat g_cubeTexCoords[24 * 2] = {
    0, 0,   1, 0,   0, 1,   1, 1,   // front
    1, 0,   1, 1,   0, 0,   0, 1,   // back
    1, 0,   1, 1,   0, 0,   0, 1,   // left
    1, 0,   1, 1,   0, 0,   0, 1,   // right
    0, 0,   1, 0,   0, 1,   1, 1,   // top
    1, 0,   1, 1,   0, 0,   0, 1,   // bottom
};

const GLfloat g_cubeFaceNormals[6 * 3] = {
     0,  0,  1,
     0,  0, -1,
    -1,  0,  0,
     1,  0,  0,
     0,  1,  0,
     0, -1,  0,
};

const GLfloat g_cubeFaceColours[6 * 3] = {
    1, 0, 0,
    1, 0, 0,
    0, 1, 0,
    0, 1, 0,
    0, 0, 1,
    0, 0, 1,
};
// clang-format on

void DrawCubeInFaceColours(GLfloat alpha, bool withNormals) {
    for (int face = 0; face < 6; ++face) {
        // The colour changes only between face pairs, as the drawing order has it.
        if (face % 2 == 0)
            glColor4f(g_cubeFaceColours[face * 3], g_cubeFaceColours[face * 3 + 1],
                      g_cubeFaceColours[face * 3 + 2], alpha);
        if (withNormals)
            glNormal3f(g_cubeFaceNormals[face * 3], g_cubeFaceNormals[face * 3 + 1],
                       g_cubeFaceNormals[face * 3 + 2]);
        glDrawArrays(GL_TRIANGLE_STRIP, face * 4, 4);
    }
}
