// Demos 16 to 18, all textured with the flag picture: the lit cube blended additively with depth
// testing off (one frame), the waving flag, and the turning cube in exponential fog.
#include "demos/demos_16_18.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "platform/system.h"
#include "toolkit/bitmap_texture.h"
#include "toolkit/projection.h"

#include <cmath>

// ---- tables -------------------------------------------------------------------------------

static const GLfloat kAmbient08[] = {0.8f, 0.8f, 0.8f, 1.0f};
static const GLfloat kAmbientWhite[] = {1.0f, 1.0f, 1.0f, 1.0f};
static const GLfloat kFogColour[] = {0.5f, 0.5f, 0.5f, 1.0f};

static constexpr int kLoopFrames = 1000;

// The flag: 10 rows of 18 columns, each row one strip of 36 vertices, a column being the pair
// (upper, lower) that always shares one depth.
static constexpr int kFlagRows = 10;
static constexpr int kFlagColumns = 18;
static constexpr int kRowVertices = kFlagColumns * 2;
static constexpr int kFlagVertices = kFlagRows * kRowVertices;

struct FlagMesh {
    GLfloat vertices[kFlagVertices * 3];
    GLfloat texCoords[kFlagVertices * 2];
};

static GLfloat& FlagDepth(FlagMesh& mesh, int row, int column, int lower) {
    return mesh.vertices[(row * kRowVertices + column * 2 + lower) * 3 + 2];
}

// Depth z(k) = 1.5 sin(20k degrees), the angle turned to radians in double precision. s stops at
// 17/18: the rightmost eighteenth of the picture is never shown.
static void BuildFlagMesh(FlagMesh& mesh) {
    for (int i = 0; i < kFlagRows; ++i) {
        for (int k = 0; k < kFlagColumns; ++k) {
            auto z = static_cast<GLfloat>(std::sin(static_cast<double>(20 * k) * 0.01745329252));
            z = z * 1.5f;
            GLfloat s = static_cast<GLfloat>(k) * (1.0f / 18.0f);
            for (int lower = 0; lower < 2; ++lower) {
                int v = i * kRowVertices + k * 2 + lower;
                int y = lower ? i : i + 1;
                mesh.vertices[v * 3] = static_cast<GLfloat>(k);
                mesh.vertices[v * 3 + 1] = static_cast<GLfloat>(y);
                mesh.vertices[v * 3 + 2] = z;
                mesh.texCoords[v * 2] = s;
                mesh.texCoords[v * 2 + 1] = static_cast<GLfloat>(y) * 0.1f;
            }
        }
    }
}

// The wave travels one column towards +x; the last column's depth comes round to the first.
static void MoveFlagWave(FlagMesh& mesh) {
    GLfloat wrapped = FlagDepth(mesh, 0, kFlagColumns - 1, 0);
    for (int i = 0; i < kFlagRows; ++i) {
        for (int k = kFlagColumns - 1; k >= 1; --k) {
            GLfloat z = FlagDepth(mesh, i, k - 1, 0);
            FlagDepth(mesh, i, k, 0) = z;
            FlagDepth(mesh, i, k, 1) = z;
        }
        FlagDepth(mesh, i, 0, 0) = wrapped;
        FlagDepth(mesh, i, 0, 1) = wrapped;
    }
}

// ---- Demo16: the translucent lit cube -------------------------------------------------------

static BOOL SetUpDemo16(HWND) {
    GLuint texture = 0;
    if (!LoadFlagTexture(&texture))
        return FALSE;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient08);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient08);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, g_cubeTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_SMOOTH);
    // GL refuses the near distance of -2: the projection stays the identity, and the picture
    // depends on it (a working perspective would put the eye inside the cube).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45, 1.3333334f, -2.0f, 2.0f);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    return TRUE;
}

static void DrawDemo16(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(30, 1, 0, 0);
    glRotatef(60, 0, 1, 0);
    DrawCubeInFaceColours(0.5f, true);
}

const Demo g_demo16 = {
    .number = 16,
    .description = "the lit, textured cube blended additively with depth testing off",
    .handler = OnDemo16,
    .frames = 1,
    .pacing = Pacing::None,
    .viewport = kWholeWindow,
    .galleryFrame = 0,
    .checkedFrames = {0, -1, -1},
    .features =
        "texture from BMP, ambient lighting, blending (GL_SRC_ALPHA, GL_ONE), no depth test",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo16,
    .frame = DrawDemo16,
};

void OnDemo16(HWND window) {
    RunDemo(g_demo16, window);
}

// ---- Demo17: the waving flag ----------------------------------------------------------------

static struct {
    FlagMesh mesh;
    // Whole degrees that grow without wrapping.
    GLfloat ax, ay;
} g_demo17State;

static BOOL SetUpDemo17(HWND) {
    FlagMesh& mesh = g_demo17State.mesh;
    BuildFlagMesh(mesh);
    GLuint texture = 0;
    if (!LoadFlagTexture(&texture))
        return FALSE;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    g_demo17State.ax = 10;
    g_demo17State.ay = 45;
    return TRUE;
}

static void DrawDemo17(int) {
    auto& [mesh, ax, ay] = g_demo17State;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(-3, -3, -60);
    glRotatef(ax, 1, 0, 0);
    glRotatef(ay, 0, 1, 0);
    for (int row = 0; row < kFlagRows; ++row)
        glDrawArrays(GL_TRIANGLE_STRIP, row * kRowVertices, kRowVertices);
    ax += 2;
    ay += 3;
    MoveFlagWave(mesh);
}

const Demo g_demo17 = {
    .number = 17,
    .description = "a waving flag: a textured grid whose sine profile travels along it",
    .handler = OnDemo17,
    .frames = kLoopFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 100,
    .checkedFrames = {100, 999, -1},
    .features = "texture from BMP, long triangle strips, perspective, depth test",
    .setUp = SetUpDemo17,
    .frame = DrawDemo17,
};

void OnDemo17(HWND window) {
    RunDemo(g_demo17, window);
}

// ---- Demo18: the cube in fog ----------------------------------------------------------------

static struct { GLfloat ax, ay; } g_demo18State;

static BOOL SetUpDemo18(HWND) {
    GLuint texture = 0;
    if (!LoadFlagTexture(&texture))
        return FALSE;
    // The mode is passed as a float, 2048.0 being GL_EXP. Start and end do nothing in exponential
    // mode; they are set all the same.
    glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP));
    glFogfv(GL_FOG_COLOR, kFogColour);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, 1.0f);
    glFogf(GL_FOG_END, 5.0f);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbientWhite);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbientWhite);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClearDepthf(1.0f);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, g_cubeTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP));

    g_demo18State = {0, 0};
    return TRUE;
}

static void DrawDemo18(int) {
    auto& [ax, ay] = g_demo18State;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glRotatef(ax, 1, 0, 0);
    glRotatef(ay, 0, 1, 0);
    glScalef(2, 2, 2);
    DrawCubeInFaceColours(1, true);
    ax += 2;
    ay += 3;
}

const Demo g_demo18 = {
    .number = 18,
    .description = "the lit, textured cube turning in exponential fog",
    .handler = OnDemo18,
    .frames = kLoopFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 40,
    .checkedFrames = {40, 999, -1},
    .features = "GL_EXP fog, texture from BMP, ambient lighting, back-face culling",
    .setUp = SetUpDemo18,
    .frame = DrawDemo18,
};

void OnDemo18(HWND window) {
    RunDemo(g_demo18, window);
}
