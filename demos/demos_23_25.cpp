// Demos 23 to 25: the fixed-point entry points (glClearColorx, glOrthox, glTranslatex, glRotatex,
// glColor4x) with integer vertex data. A triangle with a byte colour at each corner spins about
// Y (Demo23); an indexed cube with a flat colour on each face turns about Y under a 45-degree
// tilt in an orthographic box (Demo24), and in perspective 50 units away (Demo25).
#include "demos/demos_23_25.h"

#include "demos/demo.h"
#include "platform/system.h"
#include "toolkit/fixed_math.h"
#include "toolkit/projection.h"

#include <cstring>

// ---- tables -------------------------------------------------------------------------------

// clang-format off
static const GLshort kTriangleVertices[3 * 3] = {
//   x    y   z
   -25, -25,  0,
    25, -25,  0,
     0,  25,  0,
};

static const GLubyte kTriangleColours[3 * 4] = {
//   r    g    b  a
   255,   0,   0, 0,
     0, 255,   0, 0,
     0,   0, 255, 0,
};

const GLshort g_shortCubeVertices[8 * 3] = {
//   x   y   z
    -5, -5, -5,
     5, -5, -5,
     5,  5, -5,
    -5,  5, -5,
    -5, -5,  5,
     5, -5,  5,
     5,  5,  5,
    -5,  5,  5,
};

const GLubyte g_shortCubeStrips[6][4] = {
    {2, 1, 3, 0}, // back   (z = -5)
    {5, 6, 4, 7}, // front  (z = +5)
    {6, 2, 7, 3}, // top    (y = +5)
    {1, 5, 0, 4}, // bottom (y = -5)
    {3, 0, 7, 4}, // left   (x = -5)
    {6, 5, 2, 1}, // right  (x = +5)
};

// Alpha 0 throughout; nothing blends, so it shows nowhere.
static const GLfixed kStripColours[6][4] = {
//        r        g        b  a
    {0x10000,       0,       0, 0}, // red
    {      0, 0x10000,       0, 0}, // green
    {      0,       0, 0x10000, 0}, // blue
    {0x10000, 0x10000,       0, 0}, // yellow
    {      0, 0x10000, 0x10000, 0}, // cyan
    {0x10000,       0, 0x10000, 0}, // magenta
};
// clang-format on

static constexpr int kFrames = 100;

static constexpr GLfixed kFixed45 = 0x2D0000;       // degrees
static constexpr GLfixed kFixed50 = 0x320000;       // the triangle's box
static constexpr GLfixed kFixedMinus10 = -0xA0000;  // raw 0xFFF60000
static constexpr GLfixed kFixedMinus50 = -0x320000; // raw 0xFFCE0000

GLint g_demo23Angle = 0;
GLint g_demo24Angle = 0;
GLint g_demo25Angle = 0;

GLfixed TakeFixedAngle(GLint& counter) {
    GLfixed angle = IntToFixed(counter);
    counter = FixedAdd(counter, 1);
    return angle;
}

void FinishFixedAngle(GLint& counter) {
    counter = FixedAdd(counter, 10);
}

// ---- Demo23: a spinning triangle with byte colours ------------------------------------------

static BOOL SetUpDemo23(HWND) {
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    // 640 x 480, whatever the window's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthox(-kFixed50, kFixed50, -kFixed50, kFixed50, -kFixed50, kFixed50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return TRUE;
}

// A run asked to stop still completes the turn of the frame it drew, so the next run starts
// where the counting says.
static void DrawDemo23(int) {
    // Built afresh each frame, in storage of the frame's own.
    GLshort vertices[3 * 3];
    GLubyte colours[3 * 4];
    std::memcpy(vertices, kTriangleVertices, sizeof vertices);
    std::memcpy(colours, kTriangleColours, sizeof colours);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatex(0, 0, kFixedMinus10);
    glRotatex(TakeFixedAngle(g_demo23Angle), 0, FIXED_ONE, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_SHORT, 0, vertices);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    FinishFixedAngle(g_demo23Angle);
}

const Demo g_demo23 = {
    .number = 23,
    .description = "fixed-point spinning triangle with byte colours",
    .handler = OnDemo23,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 5,
    .checkedFrames = {5, 99, -1},
    .features =
        "GL_FIXED matrices, GL_SHORT vertex arrays, GL_UNSIGNED_BYTE colour arrays, smooth shading",
    .setUp = SetUpDemo23,
    .frame = DrawDemo23,
};

void OnDemo23(HWND window) {
    RunDemo(g_demo23, window);
}

// ---- Demos 24 and 25: the flat-coloured indexed cube ----------------------------------------

static void SetUpFlatCube() {
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // 640 x 480, whatever the window's size.
    glViewport(0, 0, 640, 480);
}

static void DrawFlatCube() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_SHORT, 0, g_shortCubeVertices);
    for (int strip = 0; strip < 6; ++strip) {
        glColor4x(kStripColours[strip][0], kStripColours[strip][1], kStripColours[strip][2],
                  kStripColours[strip][3]);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, g_shortCubeStrips[strip]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

static BOOL SetUpDemo24(HWND) {
    SetUpFlatCube();
    SetOrthoProjection();
    return TRUE;
}

static void DrawDemo24(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatex(kFixed45, FIXED_ONE, 0, 0);
    glRotatex(TakeFixedAngle(g_demo24Angle), 0, FIXED_ONE, 0);
    DrawFlatCube();
    FinishFixedAngle(g_demo24Angle);
}

const Demo g_demo24 = {
    .number = 24,
    .description = "fixed-point flat-coloured cube in an orthographic box",
    .handler = OnDemo24,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 4,
    .checkedFrames = {4, 99, -1},
    .features =
        "GL_FIXED matrices, glDrawElements with byte indices, flat shading, back-face culling",
    .setUp = SetUpDemo24,
    .frame = DrawDemo24,
};

void OnDemo24(HWND window) {
    RunDemo(g_demo24, window);
}

static BOOL SetUpDemo25(HWND) {
    SetUpFlatCube();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    return TRUE;
}

static void DrawDemo25(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatex(0, 0, kFixedMinus50);
    glRotatex(TakeFixedAngle(g_demo25Angle), 0, FIXED_ONE, 0);
    DrawFlatCube();
    FinishFixedAngle(g_demo25Angle);
}

const Demo g_demo25 = {
    .number = 25,
    .description = "fixed-point flat-coloured cube in perspective",
    .handler = OnDemo25,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 4,
    .checkedFrames = {4, 99, -1},
    .features = "GL_FIXED matrices, glDrawElements with byte indices, flat shading, back-face "
                "culling, perspective",
    .setUp = SetUpDemo25,
    .frame = DrawDemo25,
};

void OnDemo25(HWND window) {
    RunDemo(g_demo25, window);
}
