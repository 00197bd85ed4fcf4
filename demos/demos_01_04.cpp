// Demos 01 to 04: the simplest pictures. Untransformed and translated triangles and a square,
// drawn with vertex arrays, flat white or with a colour per vertex, one frame each.
#include "demos/demos_01_04.h"

#include "demos/demo.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
static const GLfloat kDemo01Triangle[] = {
//    x     y     z
    0.5f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f,
    0.0f, 0.5f, 0.0f,
};

static const GLfloat kDemo02Square[] = {
//    x      y      z
    0.25f, 0.25f, 0.0f,
    0.75f, 0.25f, 0.0f,
    0.25f, 0.75f, 0.0f,
    0.75f, 0.75f, 0.0f,
};

static const GLfloat kRgbTrianglePositions[] = {
//    x      y      z
    0.25f, 0.25f, 0.0f,
    0.75f, 0.25f, 0.0f,
    0.25f, 0.75f, 0.0f,
};

static const GLfloat kRgbTriangleColours[] = {
//  r  g  b  a
    1, 0, 0, 1,
    0, 1, 0, 1,
    0, 0, 1, 1,
};

// Where Demo01 puts its three triangles: 1, 2 and 3 units in front of the eye.
static const GLfloat kDemo01Offsets[] = {
//   x   y   z
    -1,  0, -1,
     0,  0, -2,
     1,  0, -3,
};
// clang-format on

// ---- Demo01: three white triangles at three depths in a perspective view -------------------

static BOOL SetUpDemo01(HWND) {
    glClearColor(1, 0, 0, 0);
    return TRUE;
}

static void DrawDemo01(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glVertexPointer(3, GL_FLOAT, 0, kDemo01Triangle);
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustumf(-2, 2, -1, 1, 1, 7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // No depth test: they are drawn in this order.
    for (int i = 0; i < 3; ++i) {
        glPushMatrix();
        glTranslatef(kDemo01Offsets[i * 3], kDemo01Offsets[i * 3 + 1], kDemo01Offsets[i * 3 + 2]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glPopMatrix();
    }
}

const Demo g_demo01 = {
    .number = 1,
    .description = "three white triangles at three depths in a perspective view",
    .handler = OnDemo01,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "float vertex arrays, perspective frustum, matrix stack",
    .setUp = SetUpDemo01,
    .frame = DrawDemo01,
};

void OnDemo01(HWND window) {
    RunDemo(g_demo01, window);
}

// ---- Demo02: a white square in a unit orthographic view ------------------------------------

static BOOL SetUpDemo02(HWND) {
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 1, 0, 1, -1, 1);
    // The matrix mode stays GL_PROJECTION; nothing after this depends on it.
    glVertexPointer(3, GL_FLOAT, 0, kDemo02Square);
    glEnableClientState(GL_VERTEX_ARRAY);
    return TRUE;
}

static void DrawDemo02(int) {
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

const Demo g_demo02 = {
    .number = 2,
    .description = "a white square in a unit orthographic view",
    .handler = OnDemo02,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "float vertex arrays, orthographic projection, triangle strip",
    .setUp = SetUpDemo02,
    .frame = DrawDemo02,
};

void OnDemo02(HWND window) {
    RunDemo(g_demo02, window);
}

// ---- Demo03 and Demo04: a smoothly shaded red-green-blue triangle ---------------------------

static BOOL SetUpDemo03(HWND) {
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 1, 0, 1, -1, 1);
    return TRUE;
}

// With identity matrices the coordinates are normalised device coordinates: Demo04's triangle
// lands in the upper-right quarter of the viewport.
static BOOL SetUpDemo04(HWND) {
    glClearColor(0, 0, 0, 0);
    return TRUE;
}

static void DrawRgbTriangle(int) {
    glVertexPointer(3, GL_FLOAT, 0, kRgbTrianglePositions);
    glColorPointer(4, GL_FLOAT, 0, kRgbTriangleColours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

const Demo g_demo03 = {
    .number = 3,
    .description = "a smoothly shaded red, green and blue triangle",
    .handler = OnDemo03,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "colour arrays, smooth shading, orthographic projection",
    .setUp = SetUpDemo03,
    .frame = DrawRgbTriangle,
};

const Demo g_demo04 = {
    .number = 4,
    .description = "the shaded triangle with identity matrices",
    .handler = OnDemo04,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "colour arrays, smooth shading, identity matrices",
    .setUp = SetUpDemo04,
    .frame = DrawRgbTriangle,
};

void OnDemo03(HWND window) {
    RunDemo(g_demo03, window);
}

void OnDemo04(HWND window) {
    RunDemo(g_demo04, window);
}
