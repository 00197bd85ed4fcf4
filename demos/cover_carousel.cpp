// Demo29 and Demo28: the cover carousel. Ten covers stand on a ring seen from the front in an
// orthographic view, each on a blended mirror image of itself and tilted back a little. Every
// few frames the ring turns a tenth of a revolution, bringing the next cover to the front, and
// the cover brought forward spins about its own vertical axis together with the one before it.
// Demo29 shows the covers of ten music files, the next ten on every run; Demo28 shows ten
// pictures built into the program. Both move the same ring, so each continues where the other
// left it.
#include "demos/cover_carousel.h"

#include "data/builtin_covers.h"
#include "demos/cover_textures.h"
#include "demos/demo.h"
#include "music/track_list.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "toolkit/fixed_math.h"
#include "toolkit/image_decode.h"

#include <cstdio>

// ---- tables ---------------------------------------------------------------------------------

// clang-format off
const GLfixed g_coverQuadVertices[12] = {
//        x          y      z
    -FIXED_ONE,  FIXED_ONE, 0,
    -FIXED_ONE, -FIXED_ONE, 0,
     FIXED_ONE,  FIXED_ONE, 0,
     FIXED_ONE, -FIXED_ONE, 0,
};

const GLfixed g_coverQuadTexCoords[8] = {
//      s          t
    0,         FIXED_ONE,
    0,         0,
    FIXED_ONE, FIXED_ONE,
    FIXED_ONE, 0,
};
// clang-format on

static constexpr int kCarouselSlots = 10;
static constexpr GLfixed kRingRadius = 0x50000;     // 5
static constexpr GLfixed kBackwardTilt = -0x1E0000; // -30 degrees
static constexpr GLfixed kHalfTurn = 0xB40000;      // 180 degrees
static constexpr GLfixed kMirrorOffset = 2 * FIXED_ONE;
static constexpr float kSlotTurn = 2359296.0f; // 36 degrees as 16.16
static constexpr float kFlipPerFrame = 11.0f;
static constexpr float kFlipLimit = 360.0f;

// ---- ring state -----------------------------------------------------------------------------

float g_carouselAngle = 0.0f;
float g_carouselTargetAngle = 0.0f;
float g_carouselStep = 0.0f;
BOOL g_carouselTurning = FALSE;
float g_carouselSelected = 0.0f;
float g_carouselPrevious = 10.0f;
float g_carouselFlip = 0.0f;

GLuint g_builtinCoverTextures[10];

// The ring as a new process starts it, before any run has turned it.
static void ForgetCarouselTurns() {
    g_carouselAngle = 0.0f;
    g_carouselTargetAngle = 0.0f;
    g_carouselStep = 0.0f;
    g_carouselTurning = FALSE;
    g_carouselSelected = 0.0f;
    g_carouselPrevious = 10.0f;
    g_carouselFlip = 0.0f;
    g_carouselTrackIndex = 0;
}

void TurnCarousel() {
    if (!g_carouselTurning)
        return;
    g_carouselAngle += g_carouselStep;
    if (g_carouselAngle == 360.0f || g_carouselAngle == -360.0f)
        g_carouselAngle = 0.0f;
    if (g_carouselAngle == g_carouselTargetAngle)
        g_carouselTurning = FALSE;
}

void StepCarouselSelection() {
    g_carouselTargetAngle =
        static_cast<float>((static_cast<int>(g_carouselTargetAngle) + 36) % 360);
    g_carouselStep = 2.0f;
    g_carouselTurning = TRUE;
    g_carouselFlip = 0.0f;
    g_carouselPrevious = g_carouselSelected;
    g_carouselSelected = g_carouselSelected == 0.0f ? 9.0f : g_carouselSelected - 1.0f;
}

float CarouselFaceAngle(int slot, float ringAngle) {
    float s = static_cast<float>(36 * slot) + ringAngle;
    if (s == 0.0f || s == 360.0f)
        return 0.0f;
    return 360.0f - s;
}

// ---- frame ----------------------------------------------------------------------------------

// Demo29's pictures lie top row first, so the first copy of the quad shows them upside down: it
// is the blended mirror image, and the upright cover is drawn above it. Demo28's pictures lie
// bottom row first, so its first copy is the upright cover and the mirror image goes below.
enum class CoverPair { MirrorFirst, CoverFirst };

static void DrawCoverPair(CoverPair pair, bool spin) {
    const GLfixed flip = FloatToFixed(g_carouselFlip);
    if (pair == CoverPair::MirrorFirst) {
        glEnable(GL_BLEND);
        if (spin)
            glRotatex(flip, 0, FIXED_ONE, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
        glTranslatex(0, kMirrorOffset, 0);
        glRotatex(kHalfTurn, FIXED_ONE, 0, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        if (spin)
            glRotatex(flip, 0, FIXED_ONE, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glEnable(GL_BLEND);
        glTranslatex(0, -kMirrorOffset, 0);
        glRotatex(kHalfTurn, FIXED_ONE, 0, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }
}

static void DrawCarousel(const GLuint* textures, CoverPair pair) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glPushMatrix();
    glRotatex(FloatToFixed(g_carouselAngle), 0, FIXED_ONE, 0);
    for (int i = 0; i < kCarouselSlots; ++i) {
        const float face = CarouselFaceAngle(i, g_carouselAngle);
        glPushMatrix();
        glRotatex(static_cast<GLfixed>(static_cast<float>(i) * kSlotTurn), 0, FIXED_ONE, 0);
        glTranslatex(0, 0, kRingRadius);
        glRotatex(FloatToFixed(face), 0, FIXED_ONE, 0);
        glRotatex(kBackwardTilt, FIXED_ONE, 0, 0);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glVertexPointer(3, GL_FIXED, 0, g_coverQuadVertices);
        glTexCoordPointer(2, GL_FIXED, 0, g_coverQuadTexCoords);
        const float slot = static_cast<float>(i);
        if (slot == g_carouselSelected) {
            glPushMatrix();
            DrawCoverPair(pair, true);
            glPopMatrix();
            // After the draw: a previous cover later in the loop is drawn 11 degrees further on.
            if (g_carouselFlip < kFlipLimit)
                g_carouselFlip += kFlipPerFrame;
        } else if (slot == g_carouselPrevious) {
            glPushMatrix();
            DrawCoverPair(pair, true);
            glPopMatrix();
        } else {
            DrawCoverPair(pair, false);
        }
        glPopMatrix();
    }
    glPopMatrix();
}

// The state every carousel run starts from, after its textures exist.
static void SetUpCarouselView() {
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthox(-0xA0000, 0xA0000, -0xA0000, 0xA0000, -0xA0000, 0x640000);
    glMatrixMode(GL_MODELVIEW);
    // Stays below every frame's push and pop for the whole run.
    glTranslatex(0, 0, -0xA0000);
    glScalex(0x20000, 0x20000, 0x20000);
}

static void SetUpCarouselState(GLuint* textures) {
    glShadeModel(GL_SMOOTH);
    glClearColorx(0, 0, 0, 0x8000);
    glClearDepthx(FIXED_ONE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glGenTextures(kCarouselSlots, textures);
}

// ---- Demo29: the music folder's covers ------------------------------------------------------

static constexpr int kDemo29Frames = 100;
static constexpr int kDemo29SelectionPeriod = 20;
static constexpr int kCarouselCoverSize = 128;

// The handset's runs start 20 tracks apart over its card's hundred. A folder of a person's own
// (--music) with fewer tracks would show only placeholders after its first run and skip tracks;
// there the index wraps over the tracks there are, so runs show every cover in turn.
static bool g_demo29WrapsOverTracks = false;

static BOOL SetUpDemo29(HWND) {
    SetUpCarouselState(g_carouselTextures);
    int tracks = GetTrackCount();
    g_demo29WrapsOverTracks = MusicFolderChosen() && tracks > 0 && tracks < 100;
    if (g_demo29WrapsOverTracks)
        g_carouselTrackIndex %= tracks;
    // Otherwise the index is not wrapped while loading: the run wraps it when it ends.
    LoadCoverTextures(g_carouselTextures, kCarouselCoverSize, g_carouselTrackIndex,
                      g_demo29WrapsOverTracks);
    SetUpCarouselView();
    return TRUE;
}

static void DrawDemo29(int frame) {
    DrawCarousel(g_carouselTextures, CoverPair::MirrorFirst);
    TurnCarousel();
    if (frame % kDemo29SelectionPeriod == 0)
        StepCarouselSelection();
}

static void EndDemo29() {
    if (g_imagingFactory != nullptr)
        g_imagingFactory->Release();
    g_imagingFactory = nullptr;
    ReleaseDecodedImage();
    CoUninitialize();
    DestroyTrackList();
    // With the ten taken while loading, each run moves on twenty tracks: 0, 20, 40, 60, 80, 0.
    if (!g_demo29WrapsOverTracks)
        g_carouselTrackIndex = (g_carouselTrackIndex + 10) % 100;
}

// The music comes first; on EGL's failure the factory and the track list stay as they are.
const Demo g_demo29 = {
    .number = 29,
    .description = "carousel of the music folder's covers",
    .handler = OnDemo29,
    .frames = kDemo29Frames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 30,
    .checkedFrames = {30, 99, -1},
    .features = "RGB565 textures from covers, GL_REPEAT, blending (GL_DST_ALPHA, "
                "GL_ONE_MINUS_SRC_COLOR), GL_FIXED vertex arrays, depth test",
    .readsDestinationAlpha = true,
    .prepare = OpenCoverSources,
    .setUp = SetUpDemo29,
    .frame = DrawDemo29,
    .afterRun = EndDemo29,
    .forgetShared = ForgetCarouselTurns,
};

void OnDemo29(HWND window) {
    RunDemo(g_demo29, window);
}

// ---- Demo28: the built-in covers ------------------------------------------------------------

static constexpr int kDemo28Frames = 1000;
static constexpr int kDemo28SelectionPeriod = 50;

static BOOL SetUpDemo28(HWND) {
    SetUpCarouselState(g_builtinCoverTextures);
    for (int k = 0; k < BUILTIN_COVER_COUNT; ++k) {
        glBindTexture(GL_TEXTURE_2D, g_builtinCoverTextures[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, BUILTIN_COVER_SIZE, BUILTIN_COVER_SIZE, 0, GL_RGB,
                     GL_UNSIGNED_SHORT_5_6_5, g_builtinCovers[k]);
        SetCoverTextureParameters();
    }
    SetUpCarouselView();
    return TRUE;
}

static void DrawDemo28(int frame) {
    DrawCarousel(g_builtinCoverTextures, CoverPair::CoverFirst);
    TurnCarousel();
    if (frame % kDemo28SelectionPeriod == 0)
        StepCarouselSelection();
}

// Demo28 and Demo29 turn the same ring: each run carries on where the last run of either left it.
const Demo g_demo28 = {
    .number = 28,
    .description = "carousel of the ten built-in covers",
    .handler = OnDemo28,
    .frames = kDemo28Frames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 30,
    .checkedFrames = {30, 999, -1},
    .features = "RGB565 textures, GL_REPEAT, blending (GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR), "
                "GL_FIXED vertex arrays, depth test",
    .readsDestinationAlpha = true,
    .setUp = SetUpDemo28,
    .frame = DrawDemo28,
    .forgetShared = ForgetCarouselTurns,
};

void OnDemo28(HWND window) {
    RunDemo(g_demo28, window);
}
