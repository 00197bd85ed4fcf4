// Demo31: text to texture. GDI draws a word into a top-down DIB section whose pixels are laid out
// exactly as glTexImage2D takes GL_RGB / GL_UNSIGNED_SHORT_5_6_5, so the bits go to GL without a
// conversion; twenty additively blended quads in the stars' colours carry it along a spiral.
#include "demos/text_stars.h"

#include "demos/demo.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "platform/window.h"
#include "toolkit/projection.h"

#include <cstring>

// ---- tables ---------------------------------------------------------------------------------

// clang-format off
static const GLfloat kStarQuadVertices[] = {
//    x      y     z
    -1.0f, -1.0f, 0.0f,
     1.0f, -1.0f, 0.0f,
     1.0f,  1.0f, 0.0f,
    -1.0f,  1.0f, 0.0f,
};

// Row 0 of the bitmap, the top of the text, lies at t = 0: the lower edge of the quad.
static const GLfloat kStarQuadTexCoords[] = {
//    s     t
    0.0f, 0.0f,
    1.0f, 0.0f,
    1.0f, 1.0f,
    0.0f, 1.0f,
};

static const GLubyte kStarQuadIndices[] = {1, 2, 0, 3};
// clang-format on

static constexpr int kTextStarFrames = 301;

TextStar g_textStars[kTextStarCount];
float g_starZoom = -15.0f;
float g_starTilt = 90.0f;
float g_starSpin = 0.0f;

// ---- the text bitmap --------------------------------------------------------------------------

HBITMAP CreateTextStarBitmap(void** bits) {
    HDC screen = GetDC(nullptr);

    // The header, then the three colour masks: 5-6-5, top-down.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = kTextStarBitmapEdge;
    header.biHeight = -kTextStarBitmapEdge;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    auto* block = new unsigned char[sizeof header + sizeof masks];
    std::memcpy(block, &header, sizeof header);
    std::memcpy(block + sizeof header, masks, sizeof masks);
    auto* info = reinterpret_cast<BITMAPINFO*>(block);

    HBITMAP bitmap = CreateDIBSection(screen, info, DIB_RGB_COLORS, bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, bitmap);
    delete[] block;
    ReleaseDC(nullptr, screen);

    CFont font;
    font.CreatePointFont(200, u"Tahoma", nullptr);
    SelectObject(memory, font);

    RECT rect = {0, 0, kTextStarBitmapEdge, kTextStarBitmapEdge};
    SetBkColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(255, 255, 255));

    WCHAR buffer[16];
    if (wsprintfW(buffer, u"%s", kTextStarWord) > 0)
        ExtTextOutW(memory, 0, 0, 0, &rect, buffer, static_cast<UINT>(WideLength(buffer)), nullptr);

    DeleteDC(memory);
    font.DeleteObject();
    return bitmap;
}

// ---- Demo31 -----------------------------------------------------------------------------------

// What one run keeps between its steps.
static struct {
    HBITMAP bitmap;
    void* bits;
    GLuint texture;
} g_textStarRun;

// The text is drawn before EGL is set up.
static void PrepareDemo31() {
    g_textStarRun.bits = nullptr;
    g_textStarRun.bitmap = CreateTextStarBitmap(&g_textStarRun.bits);
}

static BOOL SetUpDemo31(HWND) {
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepthx(65536);
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    SetPerspective(45.0f, 1.3333334f, 1.0f, 300.0f);
    glMatrixMode(GL_MODELVIEW);

    GLuint& texture = g_textStarRun.texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Straight from the bitmap: its rows are already GL's 5-6-5 rows, top row first.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextStarBitmapEdge, kTextStarBitmapEdge, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, g_textStarRun.bits);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    // The random sequence goes on from wherever it is: no reseeding.
    for (int i = 0; i < kTextStarCount; ++i) {
        TextStar& star = g_textStars[i];
        star.angle = 0.0f;
        star.dist = static_cast<float>(i) * 0.05f * 5.0f;
        star.r = crt::rand() % 256;
        star.g = crt::rand() % 256;
        star.b = crt::rand() % 256;
    }
    glEnable(GL_TEXTURE_2D);
    return TRUE;
}

static void DrawDemo31(int) {
    glVertexPointer(3, GL_FLOAT, 0, kStarQuadVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, kStarQuadTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, g_textStarRun.texture);
    glLoadIdentity();

    for (int i = 0; i < kTextStarCount; ++i) {
        TextStar& star = g_textStars[i];
        // Out to the star's place in the screen plane, then turned back to face the viewer.
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, g_starZoom);
        glRotatef(g_starTilt, 1.0f, 0.0f, 0.0f);
        glRotatef(star.angle, 0.0f, 1.0f, 0.0f);
        glTranslatef(star.dist, 0.0f, 0.0f);
        glRotatef(-star.angle, 0.0f, 1.0f, 0.0f);
        glRotatef(-g_starTilt, 1.0f, 0.0f, 0.0f);
        glRotatef(g_starSpin, 0.0f, 0.0f, 1.0f);
        glColor4f(static_cast<float>(star.r) * 0.003921569f,
                  static_cast<float>(star.g) * 0.003921569f,
                  static_cast<float>(star.b) * 0.003921569f, 1.0f);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, kStarQuadIndices);

        g_starSpin += 0.01f;
        star.angle += static_cast<float>(i) * 0.05f;
        star.dist -= 0.01f;
        // Past the centre: reborn at the rim in new colours.
        if (star.dist < 0.0f) {
            star.dist += 5.0f;
            star.r = crt::rand() % 256;
            star.g = crt::rand() % 256;
            star.b = crt::rand() % 256;
        }
    }

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The texture stays with the context; the bitmap goes, whether or not the run drew.
static void ReleaseDemo31() {
    DeleteObject(g_textStarRun.bitmap);
}

// No pause between frames.
const Demo g_demo31 = {
    .number = 31,
    .description = "twenty coloured copies of a Hangul word spiralling into the centre",
    .handler = OnDemo31,
    .frames = kTextStarFrames,
    .pacing = Pacing::None,
    .viewport = kViewport640x480,
    .galleryFrame = 40,
    .checkedFrames = {40, 300, -1},
    .features = "RGB565 texture from a GDI bitmap, blending (GL_SRC_ALPHA, GL_ONE), glDrawElements "
                "with byte indices, depth test",
    .prepare = PrepareDemo31,
    .setUp = SetUpDemo31,
    .frame = DrawDemo31,
    .release = ReleaseDemo31,
};

void OnDemo31(HWND window) {
    RunDemo(g_demo31, window);
}
