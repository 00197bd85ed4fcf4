// Demos 19 and 20, several passes a frame: one quad drawn three times with three bitmap textures
// (a base picture, a scrolling layer that multiplies it, a scrolling layer added on top), and a
// spinning, bobbing cube reflected in a translucent floor through the stencil buffer.
#include "demos/demos_19_20.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "platform/system.h"
#include "toolkit/bitmap_texture.h"
#include "toolkit/projection.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
static const GLfloat kQuad[] = {
//   x   y
     1, -1,
     1,  1,
    -1, -1,
    -1,  1,
};

// Three repeats of the texture across the quad, by the default GL_REPEAT wrap.
static const GLfloat kQuadTexCoords[] = {
//  s  t
    3, 0,
    3, 3,
    0, 0,
    0, 3,
};

// A square of side 6 in the plane y = 0, its first triangle counter-clockwise seen from above.
static const GLfloat kFloor[] = {
//   x  y   z
    -3, 0,  3,
     3, 0,  3,
    -3, 0, -3,
     3, 0, -3,
};

// Blue where x y z of the vertex is positive, red where it is negative, so neighbouring corners
// always differ. Alpha 0 does nothing: blending is off while the cubes are drawn.
static const GLfloat kCubeCornerColours[24 * 4] = {
//  r  g  b  a
    0, 0, 1, 0,   1, 0, 0, 0,   1, 0, 0, 0,   0, 0, 1, 0,   // front
    1, 0, 0, 0,   0, 0, 1, 0,   0, 0, 1, 0,   1, 0, 0, 0,   // back
    0, 0, 1, 0,   1, 0, 0, 0,   1, 0, 0, 0,   0, 0, 1, 0,   // left
    0, 0, 1, 0,   1, 0, 0, 0,   1, 0, 0, 0,   0, 0, 1, 0,   // right
    1, 0, 0, 0,   0, 0, 1, 0,   0, 0, 1, 0,   1, 0, 0, 0,   // top
    0, 0, 1, 0,   1, 0, 0, 0,   1, 0, 0, 0,   0, 0, 1, 0,   // bottom
};
// clang-format on

static constexpr int kDemo19Frames = 100;
static constexpr int kDemo20Frames = 1000;

// ---- Demo19: layered textures ---------------------------------------------------------------

static struct {
    GLuint textures[3];
    // The two upper layers share coordinates that slide sideways; only their s values change.
    GLfloat scrolling[8];
    GLfloat scroll;
} g_demo19State;

static BOOL SetUpDemo19(HWND) {
    g_demo19State = {};
    GLuint* textures = g_demo19State.textures;
    if (!LoadSceneTextures(textures))
        return FALSE;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    MultPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    for (int i = 0; i < 8; ++i)
        g_demo19State.scrolling[i] = kQuadTexCoords[i];
    g_demo19State.scroll = 0;
    return TRUE;
}

static void DrawDemo19(int) {
    auto& [textures, scrolling, scroll] = g_demo19State;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -2);

    glTexCoordPointer(2, GL_FLOAT, 0, kQuadTexCoords);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glTexCoordPointer(2, GL_FLOAT, 0, scrolling);
    // The frame so far times the checkerboard...
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // ...plus the rock.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, textures[2]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    // Ten single-precision steps of 0.1 make 1.0000001, which starts the offset again.
    scroll = scroll + 0.1f;
    if (scroll > 1.0f)
        scroll = 0;
    scrolling[0] = scroll + 3;
    scrolling[2] = scroll + 3;
    scrolling[4] = scroll;
    scrolling[6] = scroll;
}

const Demo g_demo19 = {
    .number = 19,
    .description = "one quad in three textured layers: a picture, a scrolling multiply and add",
    .handler = OnDemo19,
    .frames = kDemo19Frames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 50,
    .checkedFrames = {50, 99, -1},
    .features = "three textures from BMP, blending (GL_DST_COLOR, GL_ZERO) and (GL_ONE, GL_ONE), "
                "scrolled texture coordinates",
    .setUp = SetUpDemo19,
    .frame = DrawDemo19,
};

void OnDemo19(HWND window) {
    RunDemo(g_demo19, window);
}

// ---- Demo20: the stencil reflection ---------------------------------------------------------

static void DrawCornerColouredCube(GLfloat height, GLfloat ax, GLfloat ay) {
    glPushMatrix();
    glEnableClientState(GL_COLOR_ARRAY);
    glTranslatef(0, height, 0);
    glRotatef(ax, 1, 0, 0);
    glRotatef(ay, 0, 1, 0);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    for (int face = 0; face < 6; ++face)
        glDrawArrays(GL_TRIANGLE_STRIP, face * 4, 4);
    glDisableClientState(GL_COLOR_ARRAY);
    glPopMatrix();
}

static struct {
    GLfloat ax, ay;
    GLfloat height;
    bool rising;
} g_demo20State;

static BOOL SetUpDemo20(HWND) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The colour array is enabled only while a cube is drawn.
    glColorPointer(4, GL_FLOAT, 0, kCubeCornerColours);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    SetPerspective(45, 1.3333334f, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);

    g_demo20State = {0, 0, 1.0f, true};
    return TRUE;
}

static void DrawDemo20(int) {
    auto& [ax, ay, height, rising] = g_demo20State;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glLoadIdentity();
    LookAt(0, 3, 7, 0, 0, 0, 0, 1, 0);

    // The floor's outline goes into the stencil only: 1 on every floor pixel.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glVertexPointer(3, GL_FLOAT, 0, kFloor);
    glColor4f(1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // The mirror image, kept inside the floor. Mirroring reverses the faces' winding, hence
    // front faces are culled while it is drawn.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPushMatrix();
    glScalef(1, -1, 1);
    glCullFace(GL_FRONT);
    DrawCornerColouredCube(height, ax, ay);
    glCullFace(GL_BACK);
    glPopMatrix();
    glDisable(GL_STENCIL_TEST);

    // The translucent floor over the reflection; it is nearer, so it also writes its depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glVertexPointer(3, GL_FLOAT, 0, kFloor);
    glColor4f(1, 1, 1, 0.4f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);

    DrawCornerColouredCube(height, ax, ay);

    ax += 2;
    ay += 3;
    if (rising)
        height += 0.02f;
    else
        height -= 0.02f;
    if (height > 2.0f)
        rising = false;
    if (height < 1.0f)
        rising = true;
}

// No pause between frames: the presentation sets the pace.
const Demo g_demo20 = {
    .number = 20,
    .description = "a spinning, bobbing cube reflected in a translucent floor through the stencil",
    .handler = OnDemo20,
    .frames = kDemo20Frames,
    .pacing = Pacing::None,
    .viewport = kViewport640x480,
    .galleryFrame = 52,
    .checkedFrames = {52, 999, -1},
    .features = "stencil, colour and depth masks, front-face culling, blending (GL_SRC_ALPHA, "
                "GL_ONE_MINUS_SRC_ALPHA), colour arrays",
    .setUp = SetUpDemo20,
    .frame = DrawDemo20,
};

void OnDemo20(HWND window) {
    RunDemo(g_demo20, window);
}
