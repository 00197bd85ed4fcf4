// Demos 26 and 27: the fixed-point cube of Demo24 (its view and its turn) textured with JPEG
// pictures decoded at 64 x 64 by a factory of the demo's own. The texture coordinates belong to
// the corners, so faces that share a corner show the picture skewed. Demo27 adds a second picture
// on a second texture unit (GL_ADD): where both are bright the colours saturate.
#include "demos/demos_26_27.h"

#include "demos/demo.h"
#include "demos/demos_23_25.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "toolkit/fixed_math.h"
#include "toolkit/projection.h"

// ---- tables -------------------------------------------------------------------------------

// clang-format off
const GLfixed g_shortCubeTexCoords[8 * 2] = {
//        s        t
          0,       0,
    0x10000,       0,
    0x10000, 0x10000,
          0, 0x10000,
    0x10000, 0x10000,
          0, 0x10000,
          0,       0,
    0x10000,       0,
};
// clang-format on

static const WCHAR kFirstPicture[] = u"\\SD Card\\001.jpg";
static const WCHAR kSecondPicture[] = u"\\SD Card\\002.jpg";

static constexpr int kTextureEdge = 64;
static constexpr int kFrames = 100;
static constexpr GLfixed kFixed45 = 0x2D0000; // degrees

// Demo27's 100 names: the first picture goes to this one, the second to the next.
static constexpr int kTextureNames = 100;
static constexpr int kFirstPictureName = 90;
static constexpr int kSecondPictureName = 1;

GLint g_demo26Angle = 0;
GLint g_demo27Angle = 0;

// ---- set-up -------------------------------------------------------------------------------

// Decodes the picture at 64 x 64 into the texture `name` (generated first when `generate` is
// set, right before it is bound). FALSE, with nothing uploaded and the image and bitmap
// released, when the picture cannot be opened or decoded or its pixels cannot be had.
static BOOL LoadPictureTexture(IImagingFactory* factory, const WCHAR* path, GLuint* name,
                               BOOL generate) {
    IImage* image = nullptr;
    if (FAILED(factory->CreateImageFromFile(path, &image)))
        return FALSE;
    IBitmapImage* bitmap = nullptr;
    if (FAILED(factory->CreateBitmapFromImage(image, kTextureEdge, kTextureEdge,
                                              PixelFormat16bppRGB565, InterpolationHintDefault,
                                              &bitmap))) {
        image->Release();
        return FALSE;
    }
    RECT whole = {0, 0, kTextureEdge, kTextureEdge};
    BitmapData locked = {};
    if (FAILED(bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked))) {
        bitmap->Release();
        image->Release();
        return FALSE;
    }
    if (generate)
        glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextureEdge, kTextureEdge, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, locked.Scan0);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729.0f);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9729.0f);
    bitmap->UnlockBits(&locked);
    bitmap->Release();
    image->Release();
    return TRUE;
}

static IImagingFactory* CreateOwnFactory() {
    IImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IImagingFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

static void SetUpTexturedCube() {
    glClearColorx(0, 0, 0, 0);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // 640 x 480, whatever the window's size.
    glViewport(0, 0, 640, 480);
    SetOrthoProjection();
}

static void TurnCube(GLint& counter) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatex(kFixed45, FIXED_ONE, 0, 0);
    glRotatex(TakeFixedAngle(counter), 0, FIXED_ONE, 0);
}

static void DrawStrips() {
    for (int strip = 0; strip < 6; ++strip)
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, g_shortCubeStrips[strip]);
}

// ---- Demo26: one picture on the cube --------------------------------------------------------

static GLuint g_demo26Texture;

static BOOL SetUpDemo26(HWND) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IImagingFactory* factory = CreateOwnFactory();
    if (factory == nullptr)
        return FALSE;
    g_demo26Texture = 0;
    BOOL loaded = LoadPictureTexture(factory, kFirstPicture, &g_demo26Texture, TRUE);
    // Released also when the picture is missing, so a run without it leaks nothing.
    factory->Release();
    if (!loaded)
        return FALSE;
    SetUpTexturedCube();
    return TRUE;
}

// A run asked to stop still completes the turn of the frame it drew, as Demos 23 to 25 do.
static void DrawDemo26(int) {
    TurnCube(g_demo26Angle);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_SHORT, 0, g_shortCubeVertices);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FIXED, 0, g_shortCubeTexCoords);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_demo26Texture);
    // No colour is set: the current colour stays white and GL_MODULATE shows the picture.
    DrawStrips();
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    FinishFixedAngle(g_demo26Angle);
}

const Demo g_demo26 = {
    .number = 26,
    .description = "fixed-point cube textured with 001.jpg",
    .handler = OnDemo26,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 4,
    .checkedFrames = {4, 99, -1},
    .features = "RGB565 texture from JPEG, GL_FIXED texture coordinates, glDrawElements with byte "
                "indices, back-face culling",
    .setUp = SetUpDemo26,
    .frame = DrawDemo26,
};

void OnDemo26(HWND window) {
    RunDemo(g_demo26, window);
}

// ---- Demo27: two pictures added on two texture units ----------------------------------------

static GLuint g_demo27Names[kTextureNames];

static BOOL SetUpDemo27(HWND) {
    // The check below is meant for this demo's own calls. Without clearing first it would find
    // whatever failed last on the thread, however long ago (every finished folder scan leaves
    // ERROR_NO_MORE_FILES), and the demo would never draw again.
    SetLastError(0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    GLuint* names = g_demo27Names;
    glGenTextures(kTextureNames, names);
    if (GetLastError() != 0)
        return FALSE;
    IImagingFactory* factory = CreateOwnFactory();
    if (factory == nullptr)
        return FALSE;
    BOOL loaded = LoadPictureTexture(factory, kFirstPicture, &names[kFirstPictureName], FALSE) &&
                  LoadPictureTexture(factory, kSecondPicture, &names[kSecondPictureName], FALSE);
    // Released also when a picture is missing, so a run without it leaks nothing.
    factory->Release();
    if (!loaded)
        return FALSE;
    SetUpTexturedCube();
    return TRUE;
}

static void DrawDemo27(int) {
    TurnCube(g_demo27Angle);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_SHORT, 0, g_shortCubeVertices);

    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_demo27Names[kFirstPictureName]);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FIXED, 0, g_shortCubeTexCoords);

    // Unit 0 keeps GL_MODULATE with the white current colour: each fragment is the sum of
    // the two pictures, clamped.
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_demo27Names[kSecondPictureName]);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FIXED, 0, g_shortCubeTexCoords);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);

    DrawStrips();

    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The vertex array stays enabled from frame to frame.
    FinishFixedAngle(g_demo27Angle);
}

const Demo g_demo27 = {
    .number = 27,
    .description = "fixed-point cube with 001.jpg and 002.jpg added on two texture units",
    .handler = OnDemo27,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kViewport640x480,
    .galleryFrame = 4,
    .checkedFrames = {4, 99, -1},
    .features = "multitexture with GL_ADD, RGB565 textures from JPEG, GL_FIXED texture "
                "coordinates, glDrawElements with byte indices",
    .setUp = SetUpDemo27,
    .frame = DrawDemo27,
};

void OnDemo27(HWND window) {
    RunDemo(g_demo27, window);
}
