// Demos 05 to 08: model-view transforms, the depth test, an explicit viewport with an
// orthographic volume, and the flat-coloured cube; one frame each.
#include "demos/demos_05_08.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "toolkit/projection.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
static const GLfloat kDemo05Triangle[] = {
//     x       y      z
    -0.25f, -0.25f, 0.0f,
     0.25f, -0.25f, 0.0f,
    -0.25f,  0.25f, 0.0f,
};

static const GLfloat kDemo05Colours[] = {
//  r  g  b  a
    1, 0, 0, 1,
    0, 1, 0, 1,
    0, 0, 1, 1,
};

static const GLfloat kDemo05Square[] = {
//     x       y
    -0.25f, -0.25f,
     0.25f, -0.25f,
    -0.25f,  0.25f,
     0.25f,  0.25f,
};

static const GLfloat kDemo06Positions[] = {
//    x      y     z
     0.5f, -0.5f, 0.0f,
     0.0f,  0.5f, 0.0f,
    -0.5f, -0.5f, 0.0f,
};

static const GLfloat kDemo06Colours[] = {
//  r  g  b  a
    1, 0, 0, 1,
    0, 1, 0, 1,
    0, 0, 1, 1,
};
// clang-format on

// ---- Demo05: a shaded triangle tipped about X and a flat square turned about Y -------------

static BOOL SetUpDemo05(HWND) {
    glClearColor(0, 0, 0, 0);
    return TRUE;
}

static void DrawDemo05(int) {
    glClear(GL_COLOR_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glVertexPointer(3, GL_FLOAT, 0, kDemo05Triangle);
    glColorPointer(4, GL_FLOAT, 0, kDemo05Colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    glPushMatrix();
    glTranslatef(0.25f, 0.5f, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(30, 1, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glPopMatrix();

    // The square takes one colour and two components a vertex; the colour array stays off and
    // the flat shade model stays selected after the demo.
    glDisableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_FLAT);
    glVertexPointer(2, GL_FLOAT, 0, kDemo05Square);
    glColor4f(0.25f, 0.25f, 0.75f, 1);

    glPushMatrix();
    glTranslatef(0.75f, 0.5f, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(45, 0, 1, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

const Demo g_demo05 = {
    .number = 5,
    .description = "a shaded triangle tipped about X and a flat square turned about Y",
    .handler = OnDemo05,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "colour arrays, smooth and flat shading, rotation and scaling",
    .setUp = SetUpDemo05,
    .frame = DrawDemo05,
};

void OnDemo05(HWND window) {
    RunDemo(g_demo05, window);
}

// ---- Demo06: four copies of a colour triangle at two depths --------------------------------

// The projection is the identity, so window depth is (z + 1) / 2: the copies moved to z = -1 get
// depth 0 and stay on top; among equal depths GL_LEQUAL lets the later copy win.
static BOOL SetUpDemo06(HWND) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glVertexPointer(3, GL_FLOAT, 0, kDemo06Positions);
    glColorPointer(4, GL_FLOAT, 0, kDemo06Colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    return TRUE;
}

static void DrawDemo06(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    glDrawArrays(GL_TRIANGLES, 0, 3);

    glPushMatrix();
    glTranslatef(-0.2f, 0, -1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The third copy turns on top of the second one's translation.
    glRotatef(45, 0, 0, 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(0.5f, 0, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glPopMatrix();
}

const Demo g_demo06 = {
    .number = 6,
    .description = "four colour triangles at two depths, the depth test deciding what covers what",
    .handler = OnDemo06,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "colour arrays, depth test",
    .setUp = SetUpDemo06,
    .frame = DrawDemo06,
};

void OnDemo06(HWND window) {
    RunDemo(g_demo06, window);
}

// ---- Demo07: a depth-tested orthographic view that is set up, cleared and left empty -------

static BOOL SetUpDemo07(HWND) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glOrthof(-1, 1, -1, 1, -1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return TRUE;
}

static void DrawDemo07(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

const Demo g_demo07 = {
    .number = 7,
    .description = "a depth-tested orthographic view with a fixed viewport, left empty",
    .handler = OnDemo07,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kViewport640x480,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "colour and depth clear, fixed viewport, orthographic projection",
    .setUp = SetUpDemo07,
    .frame = DrawDemo07,
};

void OnDemo07(HWND window) {
    RunDemo(g_demo07, window);
}

// ---- Demo08: the flat-coloured cube turned about X and Y -----------------------------------

static BOOL SetUpDemo08(HWND) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glShadeModel(GL_FLAT);
    return TRUE;
}

static void DrawDemo08(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // A negative near distance: GL rejects the frustum and the projection stays the identity,
    // so where faces overlap the one further from a viewer on +z (smaller z) wins.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2, 100);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(10.5f, 1, 0, 0);
    glRotatef(20.5f, 0, 1, 0);

    DrawCubeInFaceColours(1, false);
}

const Demo g_demo08 = {
    .number = 8,
    .description = "the cube in face colours, flat shaded, turned about X and Y",
    .handler = OnDemo08,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "depth test, flat shading, rejected frustum",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo08,
    .frame = DrawDemo08,
};

void OnDemo08(HWND window) {
    RunDemo(g_demo08, window);
}
