// Demos 13 to 15: the flag-textured cube under an ambient light, the same cube with the flag
// repeated on two of its faces, and four translucent bars blended over grey. One frame each.
#include "demos/demos_13_15.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "toolkit/bitmap_texture.h"
#include "toolkit/projection.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
// The cube's texture coordinates with the left and right faces running to 2: the flag twice in
// each direction there, by the default GL_REPEAT wrap.
static const GLfloat kDemo14TexCoords[24 * 2] = {
    0, 0,   1, 0,   0, 1,   1, 1,   // front
    1, 0,   1, 1,   0, 0,   0, 1,   // back
    2, 0,   2, 2,   0, 0,   0, 2,   // left
    2, 0,   2, 2,   0, 0,   0, 2,   // right
    0, 0,   1, 0,   0, 1,   1, 1,   // top
    1, 0,   1, 1,   0, 0,   0, 1,   // bottom
};

static const GLfloat kAmbient08[] = {0.8f, 0.8f, 0.8f, 1.0f};

// A 2 x 0.5 bar centred on the origin.
static const GLfloat kBar[] = {
//   x      y
    -1, -0.25f,
     1, -0.25f,
    -1,  0.25f,
     1,  0.25f,
};

struct Bar {
    GLfloat x, y;
    GLfloat angle; // about z; 0: none
    GLfloat r, g, b, a;
};

// Drawn in this order: red on top, green left, blue right, yellow at the bottom.
static const Bar kBars[] = {
//    x      y     angle  r  g  b   a
    {1.5f, 2.0f,    0,   1, 0, 0, 0.5f},
    {0.7f, 1.5f,   90,   0, 1, 0, 0.5f},
    {1.7f, 1.5f,   90,   0, 0, 1, 0.25f},
    {1.5f, 1.0f,    0,   1, 1, 0, 0.75f},
};
// clang-format on

// ---- Demo13 and Demo14: the flag on a lit cube ----------------------------------------------

// The near distance of -2 is refused by GL, so the projection stays the identity and the cube is
// seen in parallel projection.
static BOOL SetUpFlagCube(const GLfloat* texCoords) {
    GLuint texture = 0;
    // The loader has already shown its message box; nothing is drawn.
    if (!LoadFlagTexture(&texture))
        return FALSE;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient08);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient08);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    return TRUE;
}

static void DrawFlagCube(GLfloat angleX, GLfloat angleY) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(angleX, 1, 0, 0);
    glRotatef(angleY, 0, 1, 0);
    // Colour material is off: the face colours do not reach the lit result.
    DrawCubeInFaceColours(1, true);
}

static BOOL SetUpDemo13(HWND) {
    return SetUpFlagCube(g_cubeTexCoords);
}

static void DrawDemo13(int) {
    DrawFlagCube(23, 5);
}

static BOOL SetUpDemo14(HWND) {
    return SetUpFlagCube(kDemo14TexCoords);
}

static void DrawDemo14(int) {
    DrawFlagCube(40, 30);
}

const Demo g_demo13 = {
    .number = 13,
    .description = "the flag-textured cube under an ambient light",
    .handler = OnDemo13,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "texture from BMP, ambient lighting, back-face culling, depth test",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo13,
    .frame = DrawDemo13,
};

void OnDemo13(HWND window) {
    RunDemo(g_demo13, window);
}

const Demo g_demo14 = {
    .number = 14,
    .description = "the textured cube with the flag repeated twice on two faces",
    .handler = OnDemo14,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "texture from BMP, GL_REPEAT, ambient lighting, back-face culling",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo14,
    .frame = DrawDemo14,
};

void OnDemo14(HWND window) {
    RunDemo(g_demo14, window);
}

// ---- Demo15: four blended bars ----------------------------------------------------------------

static BOOL SetUpDemo15(HWND) {
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glOrthof(0, 3, 0, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return TRUE;
}

static void DrawDemo15(int) {
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(2, GL_FLOAT, 0, kBar);
    glEnableClientState(GL_VERTEX_ARRAY);

    // No depth test: each bar blends over what the earlier ones left.
    for (const Bar& bar : kBars) {
        glPushMatrix();
        glTranslatef(bar.x, bar.y, 0);
        if (bar.angle != 0)
            glRotatef(bar.angle, 0, 0, 1);
        glColor4f(bar.r, bar.g, bar.b, bar.a);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glPopMatrix();
    }
}

const Demo g_demo15 = {
    .number = 15,
    .description = "four translucent bars blended over a grey background",
    .handler = OnDemo15,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kViewport640x480,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features = "blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), orthographic projection",
    .setUp = SetUpDemo15,
    .frame = DrawDemo15,
};

void OnDemo15(HWND window) {
    RunDemo(g_demo15, window);
}
