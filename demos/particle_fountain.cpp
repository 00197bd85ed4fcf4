// Demo32: the fixed-point showcase. Projection and camera come from the 16.16 library, the
// particle physics runs in 16.16, and the particles are indexed triangles from GL_FIXED arrays
// with byte texture coordinates and byte colours. A slow sine wave drives a side wind and stops
// the simulation clock for a while, while the scene keeps turning.
#include "demos/particle_fountain.h"

#include "demos/demo.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "toolkit/image_decode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// ---- tables -------------------------------------------------------------------------------

namespace {

constexpr int kSlots = 100;
constexpr int kFrames = 500;
constexpr int kTextureEdge = 256;
constexpr int kTextureBytes = kTextureEdge * kTextureEdge * 2;

// One corner of a particle's square: position, then the byte texture coordinates and 2 spare
// bytes, 16 bytes in all.
struct QuadVertex {
    GLfixed x, y, z;
    GLbyte s, t;
    GLbyte spare[2];
};
static_assert(sizeof(QuadVertex) == 16);

// clang-format off
const GLfixed kFloorVertices[4 * 3] = {
//      x         y      z
    -6553600, 0, -6553600,
     6553600, 0, -6553600,
    -6553600, 0,  6553600,
     6553600, 0,  6553600,
};

const GLfixed kFloorTexCoords[4 * 2] = {
//    s      t
    0,     0,
    65536, 0,
    0,     65536,
    65536, 65536,
};

// Texture corner of each quad vertex, and the two triangles of quad k as offsets from 4k.
const GLbyte kQuadTexCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const GLushort kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
// clang-format on

const FixedVector3 kEye = {0, 2949120, 7864320};   // (0, 45, 120)
const FixedVector3 kCentre = {0, 1310720, -65536}; // (0, 20, -1)
const FixedVector3 kUp = {0, 65536, 0};

// Time step while the clock runs: 0.1 truncated to 16.16.
constexpr GLfixed kTimeStep = 6553;
constexpr GLfixed kGravity = 642252; // 9.8

// 16.16 constants of the spawn rules.
constexpr GLfixed kMaxColour = 16711680; // 255.0

// All of the demo's storage, prepared before the first frame.
struct FountainState {
    FountainParticle particles[kSlots];
    int used; // slots in use; only grows
    QuadVertex quads[kSlots * 4];
    GLushort indices[kSlots * 6];
    GLubyte colours[kSlots * 4 * 4];
    GLubyte mirrorColours[kSlots * 4 * 4];
    FixedVector3 wind;
};

GLfixed Clamp(GLfixed v) {
    return v < 0 ? 0 : v > kMaxColour ? kMaxColour : v;
}

// A random GLfixed in [-1.0, 1.0], in single precision as the run-time library's rand allows.
GLfixed RandomUnit() {
    float unit = static_cast<float>(crt::rand()) * (1.0f / 32767.0f);
    return static_cast<GLfixed>((unit * 2.0f - 1.0f) * 65536.0f);
}

GLubyte IntegerPart(GLfixed v) {
    return static_cast<GLubyte>((v >> 16) & 0xFF);
}

} // namespace

// ---- the particle ---------------------------------------------------------------------------

void SpawnFountainParticle(FountainParticle& p) {
    p.x = FixedMul(RandomUnit(), 65536);
    p.y = FixedMul(RandomUnit(), 0);
    p.z = FixedMul(RandomUnit(), 65536);
    p.vx = FixedMul(RandomUnit(), 262144);
    p.vy = FixedAdd(FixedMul(RandomUnit(), 983040), 1966080);
    p.vz = FixedMul(RandomUnit(), 262144);
    p.life = FixedAdd(FixedMul(RandomUnit(), 65536), 524288);
    // The draw is taken and thrown away: every particle weighs the same.
    p.mass = static_cast<float>(RandomUnit()) * 0.0f + 100.0f;
    p.age = 0;

    GLfixed t = FixedMul(RandomUnit(), 3342336);
    p.r = p.r0 = Clamp(FixedAdd(t, 10027008));
    p.g = p.g0 = Clamp(FixedAdd(t, 8355840));
    p.b = p.b0 = p.g0;
    p.r1 = Clamp(FixedAdd(FixedMul(RandomUnit(), 13369344), kMaxColour));
    p.g1 = Clamp(FixedMul(RandomUnit(), 0));
    p.b1 = Clamp(FixedMul(RandomUnit(), 5013504));
    p.r2 = Clamp(FixedMul(RandomUnit(), 0));
    p.g2 = Clamp(FixedMul(RandomUnit(), 0));
    p.b2 = Clamp(FixedMul(RandomUnit(), 0));
    p.size = FixedAdd(FixedMul(RandomUnit(), 98304), 131072);
}

bool UpdateFountainParticle(FountainParticle& p, GLfixed dt, const FixedVector3& force) {
    GLfixed fy = force.y;
    // Below the floor the particle bounces: it gains half m v squared and its own weight, but
    // only while the clock runs.
    if (p.y < 0 && dt != 0) {
        GLfixed m = static_cast<GLfixed>(p.mass * 65536.0f);
        GLfixed w = static_cast<GLfixed>(p.mass * 9.8f * -65536.0f);
        fy = FixedAdd(fy, FixedSub(FixedMul(FixedMul(FixedMul(p.vy, 32768), p.vy), m), w));
    }
    GLfixed inv = static_cast<GLfixed>((1.0f / p.mass) * 65536.0f);
    GLfixed ax = FixedMul(force.x, inv);
    GLfixed ay = FixedSub(FixedMul(inv, fy), kGravity);
    GLfixed az = FixedMul(force.z, inv);

    p.vx = FixedAdd(p.vx, FixedMul(ax, dt));
    p.vy = FixedAdd(p.vy, FixedMul(ay, dt));
    p.vz = FixedAdd(p.vz, FixedMul(az, dt));
    p.x = FixedAdd(p.x, FixedMul(p.vx, dt));
    p.y = FixedAdd(p.y, FixedMul(p.vy, dt));
    p.z = FixedAdd(p.z, FixedMul(p.vz, dt));

    p.age = FixedAdd(p.age, dt);
    GLfixed half = p.life / 2;

    // Birth colour to mid-life colour, then fading to the end colour.
    float halfLife = static_cast<float>(p.life) / 65536.0f * 0.5f;
    if (p.age <= half) {
        float weight = (static_cast<float>(p.age) / 65536.0f) / halfLife;
        GLfixed t = static_cast<GLfixed>(weight * 65536.0f);
        p.r = FixedAdd(FixedMul(FixedSub(65536, t), p.r0), FixedMul(p.r1, t));
        p.g = FixedAdd(FixedMul(FixedSub(65536, t), p.g0), FixedMul(p.g1, t));
        p.b = FixedAdd(FixedMul(FixedSub(65536, t), p.b0), FixedMul(p.b1, t));
    } else {
        float weight = (static_cast<float>(FixedSub(p.age, half)) / 65536.0f) / halfLife;
        GLfixed t = static_cast<GLfixed>(weight * 65536.0f);
        p.r = FixedAdd(FixedMul(FixedSub(65536, t), p.r1), FixedMul(p.r2, t));
        p.g = FixedAdd(FixedMul(FixedSub(65536, t), p.g1), FixedMul(p.g2, t));
        p.b = FixedAdd(FixedMul(FixedSub(65536, t), p.b1), FixedMul(p.b2, t));
    }
    return p.age >= p.life;
}

// ---- set-up -------------------------------------------------------------------------------

namespace {

// Decodes one picture beside the executable into a texture. A picture that cannot be decoded
// leaves the buffer zeroed: the texture is black, and the demo goes on.
GLuint LoadFountainTexture(const WCHAR* folder, const WCHAR* file, unsigned char* buffer) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    WCHAR path[MAX_PATH];
    std::memset(buffer, 0, kTextureBytes);
    if (wsprintfW(path, u"%s\\%s", folder, file) >= 0)
        DecodeImageToRGB565(path, buffer, kTextureEdge, kTextureEdge);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextureEdge, kTextureEdge, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, buffer);
    return texture;
}

void PrepareFountain(FountainState& s) {
    for (int k = 0; k < kSlots; ++k) {
        for (int v = 0; v < 4; ++v) {
            s.quads[k * 4 + v].s = kQuadTexCoords[v][0];
            s.quads[k * 4 + v].t = kQuadTexCoords[v][1];
        }
        for (int i = 0; i < 6; ++i)
            s.indices[k * 6 + i] = static_cast<GLushort>(k * 4 + kQuadIndices[i]);
    }
    s.wind = {0, 0, 0};
    s.used = 0;
}

// Draws the first `count` quads with these colours, as one indexed draw.
void DrawQuads(const FountainState& s, const GLubyte* colours, int count) {
    glVertexPointer(3, GL_FIXED, sizeof(QuadVertex), &s.quads[0].x);
    glTexCoordPointer(2, GL_BYTE, sizeof(QuadVertex), &s.quads[0].s);
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, s.indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace

// What one run keeps between its steps.
static struct {
    WCHAR folder[MAX_PATH];
    GLuint particleTexture, floorTexture;
    std::unique_ptr<FountainState> state;
    float d; // frame index
    float c; // turn of the particle cloud, degrees
} g_fountainRun;

static void PrepareDemo32() {
    // The pictures live beside the executable.
    WCHAR* folder = g_fountainRun.folder;
    std::memset(folder, 0, sizeof g_fountainRun.folder);
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    WCHAR* cut = nullptr;
    for (WCHAR* c = folder; *c; ++c)
        if (*c == u'\\')
            cut = c;
    if (cut)
        *cut = 0;
    else
        folder[0] = 0;

    crt::srand(GetTickCount());
}

static BOOL SetUpDemo32(HWND) {
    CreateSharedImagingFactory();

    auto buffer = std::make_unique<unsigned char[]>(kTextureBytes);
    g_fountainRun.particleTexture =
        LoadFountainTexture(g_fountainRun.folder, u"star.bmp", buffer.get());
    g_fountainRun.floorTexture =
        LoadFountainTexture(g_fountainRun.folder, u"002.jpg", buffer.get());
    buffer.reset();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    FixedMatrix projection;
    FixedMatrixPerspective(projection, 51471, 65536, 655360, 78643200, false);
    glMultMatrixx(projection.m);

    // The view never changes: the particles are turned in software instead.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FixedMatrix view;
    FixedMatrixLookAt(view, kEye, kCentre, kUp);
    glLoadMatrixx(view.m);

    g_fountainRun.state = std::make_unique<FountainState>();
    PrepareFountain(*g_fountainRun.state);
    g_fountainRun.d = 0.0f;
    g_fountainRun.c = 0.0f;
    return TRUE;
}

// ---- the frames ---------------------------------------------------------------------------

static void DrawDemo32(int) {
    FountainState& s = *g_fountainRun.state;
    const GLuint floorTexture = g_fountainRun.floorTexture;
    const GLuint particleTexture = g_fountainRun.particleTexture;
    float& d = g_fountainRun.d;
    float& c = g_fountainRun.c;
    // A fixed 800 x 480 viewport in the lower-left corner, whatever the screen's size.
    glViewport(0, 0, 800, 480);
    glClearColorx(0, 0, 0, 65536);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);

    double wave = std::sin(static_cast<double>(d * 0.01f));
    float g = (static_cast<float>(wave) + 1.0f) * 0.5f;
    // The clock stands still while the wave is high: frames 65 to 249.
    GLfixed dt = g <= 0.8f ? kTimeStep : 0;

    if (s.used < kSlots && g <= 0.8f) {
        int births = static_cast<int>(static_cast<float>(crt::rand()) * (1.0f / 32767.0f));
        if (births == 0)
            births = 1;
        // However the draw falls, one slot is filled a frame.
        SpawnFountainParticle(s.particles[s.used]);
        s.used += 1;
    }

    FixedMatrix turn;
    FixedMatrixRotateY(turn, static_cast<GLfixed>(c * 3.1415927f * 0.0055555557f * 65536.0f));

    for (int i = 0; i < s.used; ++i) {
        const FountainParticle& p = s.particles[i];
        GLfixed h = p.size;
        GLfixed cx = FixedAdd(FixedAdd(FixedAdd(FixedMul(p.x, turn[0]), FixedMul(p.y, turn[4])),
                                       FixedMul(p.z, turn[8])),
                              turn[12]);
        GLfixed cy = FixedAdd(FixedAdd(FixedAdd(FixedMul(p.x, turn[1]), FixedMul(p.y, turn[5])),
                                       FixedMul(p.z, turn[9])),
                              turn[13]);
        GLfixed cz = FixedAdd(FixedAdd(FixedAdd(FixedMul(p.x, turn[2]), FixedMul(p.y, turn[6])),
                                       FixedMul(p.z, turn[10])),
                              turn[14]);
        QuadVertex* q = &s.quads[i * 4];
        q[0].x = FixedSub(cx, h), q[0].y = FixedSub(cy, h), q[0].z = cz;
        q[1].x = FixedAdd(cx, h), q[1].y = FixedSub(cy, h), q[1].z = cz;
        q[2].x = FixedSub(cx, h), q[2].y = FixedAdd(cy, h), q[2].z = cz;
        q[3].x = FixedAdd(cx, h), q[3].y = FixedAdd(cy, h), q[3].z = cz;
        for (int v = 0; v < 4; ++v) {
            GLubyte* colour = &s.colours[(i * 4 + v) * 4];
            colour[0] = IntegerPart(p.r);
            colour[1] = IntegerPart(p.g);
            colour[2] = IntegerPart(p.b);
            colour[3] = 255;
            GLubyte* mirror = &s.mirrorColours[(i * 4 + v) * 4];
            mirror[0] = IntegerPart(FixedMul(p.r, 16384));
            mirror[1] = IntegerPart(FixedMul(p.g, 16384));
            mirror[2] = IntegerPart(FixedMul(p.b, 16384));
            mirror[3] = 255;
        }
    }

    // The floor turns the other way, by a degree a frame.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glRotatex(static_cast<GLfixed>(-d * 65536.0f), 0, 65536, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, floorTexture);
    glBlendFunc(GL_ONE, GL_ONE);
    glVertexPointer(3, GL_FIXED, 0, kFloorVertices);
    glTexCoordPointer(2, GL_FIXED, 0, kFloorTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();

    glEnable(GL_TEXTURE_2D);
    // Additive glow needs no depth order; it stays so for all later frames.
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, particleTexture);

    // The mirror image, a quarter as bright, shows only the first half of the slots.
    glPushMatrix();
    glScalex(65536, -65536, 65536);
    glTranslatex(0, 655, 0);
    int mirrored = static_cast<int>(static_cast<float>(s.used) * 0.5f);
    if (mirrored > 0)
        DrawQuads(s, s.mirrorColours, mirrored);
    glPopMatrix();

    glPushMatrix();
    if (s.used > 0)
        DrawQuads(s, s.colours, s.used);
    glPopMatrix();

    s.wind.x = static_cast<GLfixed>(static_cast<float>(wave) * 1000.0f * 65536.0f);
    for (int i = 0; i < s.used; ++i)
        if (UpdateFountainParticle(s.particles[i], dt, s.wind))
            SpawnFountainParticle(s.particles[i]);

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    d += 1.0f;
    c = d + 36.0f;
}

// ---- after the run ------------------------------------------------------------------------

static void EndDemo32() {
    g_fountainRun.state.reset();
    glDeleteTextures(1, &g_fountainRun.floorTexture);
    glDeleteTextures(1, &g_fountainRun.particleTexture);
    // Five characters, a backslash and an n among them: the handset's console line as written.
    std::printf("end\\n");
}

const Demo g_demo32 = {
    .number = 32,
    .description = "particle fountain over a turning floor",
    .handler = OnDemo32,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport800x480,
    .galleryFrame = 450,
    .checkedFrames = {64, 300, 499},
    .features =
        "GL_FIXED vertex arrays, GL_BYTE texture coordinates, GL_UNSIGNED_BYTE colour arrays, "
        "glDrawElements with short indices, blending (GL_ONE, GL_ONE), GL_MODULATE, glLoadMatrixx",
    .prepare = PrepareDemo32,
    .setUp = SetUpDemo32,
    .frame = DrawDemo32,
    .afterRun = EndDemo32,
};

void OnDemo32(HWND window) {
    RunDemo(g_demo32, window);
}
