// Demos 09 to 12: a cube of 16-bit integer vertices drawn face by face through index lists, an
// open box that shows back-face culling, a lit cube whose material follows the current colour,
// and a lit sphere with a specular highlight; one frame each.
#include "demos/demos_09_12.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "toolkit/projection.h"
#include "toolkit/sphere.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
static const GLshort kDemo09Vertices[] = {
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

static const GLubyte kDemo09FaceIndices[6][4] = {
    {2, 1, 3, 0},
    {5, 6, 4, 7},
    {6, 2, 7, 3},
    {1, 5, 0, 4},
    {3, 0, 7, 4},
    {6, 5, 2, 1},
};

// 16.16 colours; the alpha of 0 has no effect without blending.
static const GLfixed kDemo09FaceColours[6][4] = {
//     r      g      b    a
    {65536,     0,     0, 0}, // red
    {    0, 65536,     0, 0}, // green
    {    0,     0, 65536, 0}, // blue
    {65536, 65536,     0, 0}, // yellow
    {    0, 65536, 65536, 0}, // cyan
    {65536,     0, 65536, 0}, // magenta
};

// The cube's front, back, left and right faces and its bottom: a box without a lid.
static const GLfloat kDemo10Box[20 * 3] = {
    // front (z = +0.5)
    -0.5f, -0.5f,  0.5f,    0.5f, -0.5f,  0.5f,   -0.5f,  0.5f,  0.5f,    0.5f,  0.5f,  0.5f,
    // back (z = -0.5)
    -0.5f, -0.5f, -0.5f,   -0.5f,  0.5f, -0.5f,    0.5f, -0.5f, -0.5f,    0.5f,  0.5f, -0.5f,
    // left (x = -0.5)
    -0.5f, -0.5f,  0.5f,   -0.5f,  0.5f,  0.5f,   -0.5f, -0.5f, -0.5f,   -0.5f,  0.5f, -0.5f,
    // right (x = +0.5)
     0.5f, -0.5f, -0.5f,    0.5f,  0.5f, -0.5f,    0.5f, -0.5f,  0.5f,    0.5f,  0.5f,  0.5f,
    // bottom (y = -0.5)
    -0.5f, -0.5f,  0.5f,   -0.5f, -0.5f, -0.5f,    0.5f, -0.5f,  0.5f,    0.5f, -0.5f, -0.5f,
};

// Demo11: a grey material, soon replaced by the face colours, under a blue-grey light.
static const GLfloat kDemo11MaterialAmbient[] = {0.6f, 0.6f, 0.6f, 1};
static const GLfloat kDemo11MaterialDiffuse[] = {0.6f, 0.6f, 0.6f, 1};
static const GLfloat kDemo11LightAmbient[]    = {0.2f, 0.3f, 0.6f, 1};
static const GLfloat kDemo11LightDiffuse[]    = {0.2f, 0.3f, 0.6f, 1};

// Demo12: a white material under a red light with a white specular part.
static const GLfloat kDemo12MaterialAmbient[]  = {1, 1, 1, 1};
static const GLfloat kDemo12MaterialDiffuse[]  = {1, 1, 1, 1};
static const GLfloat kDemo12MaterialSpecular[] = {1, 1, 1, 1};
static const GLfloat kDemo12Shininess          = 20;
static const GLfloat kDemo12LightAmbient[]     = {0.2f, 0, 0, 1};
static const GLfloat kDemo12LightDiffuse[]     = {0.5f, 0, 0, 1};
static const GLfloat kDemo12LightSpecular[]    = {1, 1, 1, 1};
static const GLfloat kDemo12LightPosition[]    = {2, 2, 3, 0}; // w = 0: a directional light
static const GLfloat kDemo12SpotDirection[]    = {-2, -2, -3};
static const GLfloat kDemo12SpotCutoff         = 1.2f;
static const GLfloat kDemo12SpotExponent       = 20;
// clang-format on

// ---- Demo09: the integer cube, faces in six colours, no depth test -------------------------

// Without the depth test each face covers the earlier ones where they overlap.
static BOOL SetUpDemo09(HWND) {
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, 1, 40);
    glMatrixMode(GL_MODELVIEW);
    return TRUE;
}

static void DrawDemo09(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatex(0, 0, -1966080); // -30.0
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_SHORT, 0, kDemo09Vertices);
    for (int face = 0; face < 6; ++face) {
        const GLfixed* c = kDemo09FaceColours[face];
        glColor4x(c[0], c[1], c[2], c[3]);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, kDemo09FaceIndices[face]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

const Demo g_demo09 = {
    .number = 9,
    .description = "a cube of integer vertices drawn face by face from index lists",
    .handler = OnDemo09,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kViewport640x480,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "GL_SHORT vertex arrays, glColor4x, glDrawElements with byte indices",
    .setUp = SetUpDemo09,
    .frame = DrawDemo09,
};

void OnDemo09(HWND window) {
    RunDemo(g_demo09, window);
}

// ---- Demo10: the open box with back-face culling --------------------------------------------

// Through the missing lid only the inner sides of the other faces could be seen, and culling
// removes them: the opening shows the background.
static BOOL SetUpDemo10(HWND) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glVertexPointer(3, GL_FLOAT, 0, kDemo10Box);
    glEnableClientState(GL_VERTEX_ARRAY);
    glShadeModel(GL_FLAT);
    glEnable(GL_CULL_FACE);

    // A negative near distance: GL rejects the frustum; the projection stays the identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2, 100);
    glMatrixMode(GL_MODELVIEW);
    return TRUE;
}

static void DrawDemo10(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(30, 1, 0, 0);
    glRotatef(10, 0, 1, 0);

    glColor4f(1, 0, 0, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 4, 4);
    glColor4f(0, 1, 0, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 8, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 12, 4);
    glColor4f(0, 0, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 16, 4);
}

const Demo g_demo10 = {
    .number = 10,
    .description = "an open box that shows back-face culling",
    .handler = OnDemo10,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "back-face culling, depth test, flat shading",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo10,
    .frame = DrawDemo10,
};

void OnDemo10(HWND window) {
    RunDemo(g_demo10, window);
}

// ---- Demo11: the cube lit by light 0, its material following the current colour -----------

static BOOL SetUpDemo11(HWND) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kDemo11MaterialAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDemo11MaterialDiffuse);
    // Light 0 keeps its default position, (0, 0, 1, 0): straight from the viewer's side.
    glLightfv(GL_LIGHT0, GL_AMBIENT, kDemo11LightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDemo11LightDiffuse);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    // From here on the face colours replace the material's ambient and diffuse colours.
    glEnable(GL_COLOR_MATERIAL);
    return TRUE;
}

static void DrawDemo11(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // A negative near distance: GL rejects the frustum; the projection stays the identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2, 100);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(20, 1, 0, 0);
    glRotatef(35, 0, 1, 0);

    DrawCubeInFaceColours(1, true);
}

const Demo g_demo11 = {
    .number = 11,
    .description = "a lit cube whose material follows the face colours",
    .handler = OnDemo11,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "lighting, colour material, normals, back-face culling",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo11,
    .frame = DrawDemo11,
};

void OnDemo11(HWND window) {
    RunDemo(g_demo11, window);
}

// ---- Demo12: a sphere lit by a red light with a white highlight ------------------------------

static BOOL SetUpDemo12(HWND) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kDemo12MaterialAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDemo12MaterialDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kDemo12MaterialSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kDemo12Shininess);
    // The position is taken in eye space while the model-view matrix is still the identity.
    glLightfv(GL_LIGHT0, GL_AMBIENT, kDemo12LightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDemo12LightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kDemo12LightSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, kDemo12LightPosition);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, kDemo12SpotDirection);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, kDemo12SpotCutoff);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, kDemo12SpotExponent);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    return TRUE;
}

static void DrawDemo12(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // A negative near distance: GL rejects the frustum; the projection stays the identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(20, 1, 0, 0);
    glRotatef(35, 0, 1, 0);

    // Slices before stacks; the mesh is built on the first run and kept for the next.
    DrawSphere(0.5f, 100, 24);
}

const Demo g_demo12 = {
    .number = 12,
    .description = "a sphere lit by a red light with a white specular highlight",
    .handler = OnDemo12,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "lighting with specular, spotlight, normal arrays",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo12,
    .frame = DrawDemo12,
};

void OnDemo12(HWND window) {
    RunDemo(g_demo12, window);
}
