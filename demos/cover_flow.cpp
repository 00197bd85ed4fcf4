// Demo30: the cover flow. The covers of ten tracks stand in a row in perspective: the centre
// cover faces the viewer, a step nearer than the rest, and the covers on each side are turned
// toward it and packed closely. Every cover stands on a faint mirror image of itself. The centre
// moves one cover to the right every ten frames; each run shows two batches of ten covers, the
// next twenty tracks of the music folder.
#include "demos/cover_flow.h"

#include "demos/cover_textures.h"
#include "demos/demo.h"
#include "music/track_list.h"
#include "platform/system.h"
#include "toolkit/fixed_math.h"
#include "toolkit/image_decode.h"
#include "toolkit/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---- tables ---------------------------------------------------------------------------------

// The quad runs from x = 1 to x = -1, so the picture's left column (s = 0) belongs at x = -1:
// with s = 0 at x = 1 every cover showed mirrored, its text reading backwards.
// clang-format off
static const GLfixed kCoverFlowQuad[12] = {
//        x          y      z
     FIXED_ONE, -FIXED_ONE, 0,
     FIXED_ONE,  FIXED_ONE, 0,
    -FIXED_ONE, -FIXED_ONE, 0,
    -FIXED_ONE,  FIXED_ONE, 0,
};

static const GLfixed kCoverFlowTexCoords[8] = {
//      s          t
    FIXED_ONE, FIXED_ONE,
    FIXED_ONE, 0,
    0,         FIXED_ONE,
    0,         0,
};
// clang-format on

static constexpr float kPackingDivisor = 2.3f;
static constexpr float kCentreForward = 1.5f;
static constexpr int kTurnFactor = 60;
static constexpr int kWindowReach = 7;
static constexpr int kCoverFlowSlots = 10;
static constexpr int kCoverFlowCoverSize = 256;
static constexpr int kFramesPerStep = 10;

// ---- layout ---------------------------------------------------------------------------------

void CoverFlowSlotWindow(int centre, int& first, int& end) {
    first = std::max(centre - kWindowReach, 0);
    end = std::min(centre + kWindowReach + 1, kCoverFlowSlots);
}

CoverFlowPlacement PlaceCoverFlowSlot(int slot, int centre) {
    const int d = slot - centre;
    const int e = std::clamp(d, -1, 1);
    CoverFlowPlacement place;
    // In double precision with the single-precision divisor, then rounded to single.
    place.x = FloatToFixed(static_cast<float>(d / static_cast<double>(kPackingDivisor) + e));
    place.z = FloatToFixed(static_cast<float>(1 - std::abs(e)) * kCentreForward);
    const float sine = static_cast<float>(std::sin(static_cast<double>(e)));
    place.turn = static_cast<float>(-kTurnFactor) * sine;
    // Only the outermost slot of a full reach is drawn more strongly.
    place.alpha = (slot == centre - kWindowReach || slot == centre + kWindowReach) ? 0.5f : 0.1f;
    return place;
}

void DrawCoverQuad(int reflect, float alpha) {
    glPushMatrix();
    // Source and destination both weighted by alpha.
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4x(FIXED_ONE, FIXED_ONE, FIXED_ONE, FloatToFixed(alpha));
    glVertexPointer(3, GL_FIXED, 0, kCoverFlowQuad);
    glTexCoordPointer(2, GL_FIXED, 0, kCoverFlowTexCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (reflect) {
        glEnable(GL_BLEND);
        glTranslatex(0, -2 * FIXED_ONE, 0);
        glRotatex(0xB40000, FIXED_ONE, 0, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
}

// ---- frame ----------------------------------------------------------------------------------

// A run shows batches of ten covers. A batch begins only while s is at most 10, and ends when
// its end mark q reaches a multiple of ten: from 0 that makes a batch of 9 steps and then one of
// 10, ten frames a step, 190 frames in all. A batch's textures go when it ends, just before the
// next batch's are made, or after the run.
static constexpr int kDemo30Frames = 190;

static struct {
    int s, q, m;
    int frameInStep;
    bool batchOpen, batchDone;
} g_flow;

static void OpenCoverFlowBatch() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glGenTextures(kCoverFlowSlots, g_coverFlowTextures);
    LoadCoverTextures(g_coverFlowTextures, kCoverFlowCoverSize, g_coverFlowTrackIndex, true);
    glLoadIdentity();
    // The camera, for the whole batch: (0, 0.1, -7.35).
    glTranslatex(0, FloatToFixed(0.1f), FloatToFixed(-7.35f));
    g_flow.q = g_flow.s + 1;
    g_flow.m = 5;
    g_flow.frameInStep = 0;
    g_flow.batchOpen = true;
    g_flow.batchDone = false;
}

static void CloseCoverFlowBatch() {
    for (int k = 0; k < kCoverFlowSlots; ++k)
        glDeleteTextures(1, &g_coverFlowTextures[k]);
    g_flow.batchOpen = false;
}

static BOOL SetUpDemo30(HWND) {
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepthx(FIXED_ONE);
    // A fixed 640 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    SetPerspective(45, 1.3333334f, 1, 300);
    glMatrixMode(GL_MODELVIEW);
    g_flow = {};
    return TRUE;
}

static void DrawDemo30(int) {
    if (g_flow.batchDone)
        CloseCoverFlowBatch();
    if (!g_flow.batchOpen)
        OpenCoverFlowBatch();

    const int centre = g_flow.m;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int first = 0, end = 0;
    CoverFlowSlotWindow(centre, first, end);
    for (int i = first; i < end; ++i) {
        const CoverFlowPlacement place = PlaceCoverFlowSlot(i, centre);
        glPushMatrix();
        glTranslatex(place.x, 0, 0);
        glTranslatex(0, 0, place.z);
        glRotatef(place.turn, 0, 1, 0);
        glBindTexture(GL_TEXTURE_2D, g_coverFlowTextures[i]);
        DrawCoverQuad(1, place.alpha);
        glPopMatrix();
    }

    // Every tenth frame the centre moves one cover on.
    if (++g_flow.frameInStep == kFramesPerStep) {
        g_flow.frameInStep = 0;
        ++g_flow.q;
        g_flow.m = (g_flow.m + 1) % kCoverFlowSlots;
        ++g_flow.s;
        g_flow.batchDone = g_flow.q % 10 == 0;
    }
}

// The factory stays in g_imagingFactory and COM stays initialised.
static void EndDemo30() {
    if (g_flow.batchOpen)
        CloseCoverFlowBatch();
    DestroyTrackList();
}

// The music comes first; on EGL's failure the factory and the track list stay as they are.
const Demo g_demo30 = {
    .number = 30,
    .description = "cover flow of the music folder's covers",
    .handler = OnDemo30,
    .frames = kDemo30Frames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 55,
    .checkedFrames = {55, 189, -1},
    .features = "RGB565 textures from covers, blending (GL_SRC_ALPHA, GL_SRC_ALPHA), glColor4x "
                "alpha, GL_FIXED vertex arrays, depth test",
    .prepare = OpenCoverSources,
    .setUp = SetUpDemo30,
    .frame = DrawDemo30,
    .afterRun = EndDemo30,
};

void OnDemo30(HWND window) {
    RunDemo(g_demo30, window);
}
