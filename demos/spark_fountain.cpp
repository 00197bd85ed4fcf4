// Demo33: the floating-point particle demo. Sparks start fast along the y = z diagonal in the
// colours of a wheel, fall, fade and restart slower and red; depth testing is off and blending
// additive, so overlapping sparks brighten each other in any order. Unlike the other demos it
// lets go of EGL when it ends.
#include "demos/spark_fountain.h"

#include "demos/demo.h"
#include "platform/system.h"
#include "toolkit/image_decode.h"
#include "toolkit/projection.h"

#include <memory>

// ---- tables ---------------------------------------------------------------------------------

// clang-format off
const float g_sparkColours[kSparkColourCount][3] = {
//    r      g      b
    {1.0f,  0.5f,  0.5f},
    {1.0f,  0.75f, 0.5f},
    {1.0f,  1.0f,  0.5f},
    {0.75f, 1.0f,  0.5f},
    {0.5f,  1.0f,  0.5f},
    {0.5f,  1.0f,  0.75f},
    {0.5f,  1.0f,  1.0f},
    {0.5f,  0.75f, 1.0f},
    {0.5f,  0.5f,  1.0f},
    {0.75f, 0.5f,  1.0f},
    {1.0f,  0.5f,  1.0f},
    {1.0f,  0.5f,  0.75f},
};

static const GLfloat kSparkTexCoords[] = {
//    s     t
    1.0f, 1.0f,
    0.0f, 1.0f,
    1.0f, 0.0f,
    0.0f, 0.0f,
};
// clang-format on

static constexpr int kSparkFrames = 200;
static constexpr int kSparkTextureEdge = 128;
static constexpr int kSparkTextureBytes = kSparkTextureEdge * kSparkTextureEdge * 2;

Spark g_sparks[kSparkCount];

// ---- the spark --------------------------------------------------------------------------------

void InitSpark(int index, int colourIndex, float xi, float yi, float zi) {
    if (index < 0 || index >= kSparkCount)
        return;
    // Sparks 95 to 99 ask for colour 12, one past the wheel: the wheel comes round to colour 0,
    // which is also every restart's colour.
    if (colourIndex < 0 || colourIndex >= kSparkColourCount)
        colourIndex = 0;
    Spark& s = g_sparks[index];
    s.active = 1;
    s.life = 1.0f;
    s.fade = static_cast<float>(crt::rand() % 100) * 0.001f + 0.003f;
    s.r = g_sparkColours[colourIndex][0];
    s.g = g_sparkColours[colourIndex][1];
    s.b = g_sparkColours[colourIndex][2];
    s.x = s.y = s.z = 0.0f;
    s.xi = xi;
    s.yi = yi;
    s.zi = zi;
    s.xg = 0.0f;
    s.yg = -0.5f;
    s.zg = 0.0f;
}

// ---- Demo33 -----------------------------------------------------------------------------------

static GLuint g_sparkTexture;
// The corners of the spark being drawn; the vertex pointer stays on it.
static GLfloat g_sparkQuad[4 * 3];

static void PrepareDemo33() {
    crt::srand(GetTickCount());
}

static BOOL SetUpDemo33(HWND) {
    CreateSharedImagingFactory();

    GLuint& texture = g_sparkTexture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A picture that cannot be decoded leaves the buffer black, and the sparks dark.
    auto buffer = std::make_unique<unsigned char[]>(kSparkTextureBytes);
    DecodeImageToRGB565(u"\\SD Card\\star.bmp", buffer.get(), kSparkTextureEdge, kSparkTextureEdge);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSparkTextureEdge, kSparkTextureEdge, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, buffer.get());

    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(45.0f, 1.3333334f, 1.0f, 200.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepthf(1.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);

    // The first burst: the same draw gives the y and the z speed, so it spreads along y = z.
    for (int i = 0; i < kSparkCount; ++i) {
        int a = crt::rand();
        int b = crt::rand();
        float spread = (static_cast<float>(b % 50) - 25.0f) * 10.0f;
        InitSpark(i, (i + 1) / 8, (static_cast<float>(a % 50) - 26.0f) * 10.0f, spread, spread);
    }
    return TRUE;
}

// ---- the frames -------------------------------------------------------------------------------

static void DrawDemo33(int) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glVertexPointer(3, GL_FLOAT, 0, g_sparkQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, kSparkTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glLoadIdentity();

    for (int i = 0; i < kSparkCount; ++i) {
        Spark& s = g_sparks[i];
        if (!s.active)
            continue;
        float z = s.z - 30.0f;
        glColor4f(s.r, s.g, s.b, s.life);
        // clang-format off
        const GLfloat corners[4 * 3] = {
            s.x + 0.5f, s.y + 0.5f, z,
            s.x - 0.5f, s.y + 0.5f, z,
            s.x + 0.5f, s.y - 0.5f, z,
            s.x - 0.5f, s.y - 0.5f, z,
        };
        // clang-format on
        for (int k = 0; k < 4 * 3; ++k)
            g_sparkQuad[k] = corners[k];
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        s.x += s.xi * 0.002f;
        s.y += s.yi * 0.002f;
        s.z += s.zi * 0.002f;
        s.xi += s.xg;
        s.yi += s.yg;
        s.zi += s.zg;
        s.life -= s.fade;
        // Faded out: a slower restart from the origin, always in colour 0.
        if (s.life < 0.0f) {
            int d1 = crt::rand();
            int d2 = crt::rand();
            int d3 = crt::rand();
            InitSpark(i, 0, (static_cast<float>(d1 % 60) - 32.0f) + 1.0f,
                      (static_cast<float>(d2 % 60) - 30.0f) + 3.0f,
                      static_cast<float>(d3 % 60) - 30.0f);
        }
    }

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// ---- after the run ----------------------------------------------------------------------------

static void EndDemo33() {
    glDeleteTextures(1, &g_sparkTexture);
    DestroyEGL();
}

const Demo g_demo33 = {
    .number = 33,
    .description = "textured sparks bursting from one point, falling, fading and restarting",
    .handler = OnDemo33,
    .frames = kSparkFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 150,
    .checkedFrames = {150, 199, -1},
    .features = "RGB565 texture, blending (GL_SRC_ALPHA, GL_ONE), colour with alpha, no depth test",
    .prepare = PrepareDemo33,
    .setUp = SetUpDemo33,
    .frame = DrawDemo33,
    .afterRun = EndDemo33,
};

void OnDemo33(HWND window) {
    RunDemo(g_demo33, window);
}
