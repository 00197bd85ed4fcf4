// Demos 21 and 22: the shared cube, lit and textured with a JPEG picture from the storage card,
// reduced to a 64 x 64 RGB565 texture. Demo21 lets the image decoder draw the picture into a
// 64 x 64 DirectDraw surface and takes the texture from that surface's memory; Demo22 asks the
// imaging factory for a 64 x 64 bitmap and takes the texture from its locked pixels. Both turn
// the opaque cube about X and Y for 100 frames.
#include "demos/demos_21_22.h"

#include "demos/cube_tables.h"
#include "demos/demo.h"
#include "platform/ddraw.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "toolkit/projection.h"

#include <cstring>

// ---- tables -------------------------------------------------------------------------------

static const WCHAR kPicturePath[] = u"\\SD Card\\001.jpg";

// The texture: 64 rows of 64 RGB565 pixels, read as one block of 8192 bytes.
static constexpr int kTextureEdge = 64;

static const GLfloat kAmbient[] = {0.8f, 0.8f, 0.8f, 1.0f};

static constexpr int kFrames = 100;

// What Demo21 obtains on its way to the pixels. Everything here is released when the demo ends,
// also when it ends early, so a run without its picture leaves nothing behind.
struct CanvasObjects {
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* canvas = nullptr;
    IImagingFactory* factory = nullptr;
    IImage* image = nullptr;
};

// Demo22's objects, released the same way.
struct BitmapObjects {
    IImagingFactory* factory = nullptr;
    IImage* image = nullptr;
    IBitmapImage* bitmap = nullptr;
};

template <typename Object> static void ReleaseObject(Object*& object) {
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Uploads the bound texture from the 64 x 64 pixel block.
static void UploadCubeTexture(const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextureEdge, kTextureEdge, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, pixels);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// ---- set-up: the picture into a DirectDraw canvas (Demo21) ---------------------------------

// FALSE where the demo ends without drawing.
static BOOL LoadCanvasTexture(HWND window, CanvasObjects& o) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (DirectDrawCreate(nullptr, &o.directDraw, nullptr) != DD_OK)
        return FALSE;
    if (o.directDraw->SetCooperativeLevel(window, 0) != DD_OK)
        return FALSE;

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (o.directDraw->CreateSurface(&desc, &o.primary, nullptr) != DD_OK)
        return FALSE;

    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IImagingFactory, reinterpret_cast<void**>(&o.factory))))
        return FALSE;
    if (FAILED(o.factory->CreateImageFromFile(kPicturePath, &o.image)))
        return FALSE;

    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwHeight = kTextureEdge;
    desc.dwWidth = kTextureEdge;
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    desc.ddpfPixelFormat.dwRBitMask = 0xF800;
    desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
    desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    if (o.directDraw->CreateSurface(&desc, &o.canvas, nullptr) != DD_OK)
        return FALSE;
    o.canvas->Restore();

    // Without a device context the texture still comes from the canvas, without the picture.
    HDC dc = nullptr;
    if (o.canvas->GetDC(&dc) == DD_OK) {
        RECT whole = {0, 0, kTextureEdge, kTextureEdge};
        o.image->Draw(dc, &whole, nullptr);
        o.canvas->ReleaseDC(dc);
    }
    ReleaseObject(o.factory);
    ReleaseObject(o.image);

    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (o.canvas->Lock(nullptr, &desc, 0, nullptr) != DD_OK)
        return FALSE;
    // The canvas's rows are exactly 128 bytes apart, so the 8192 bytes from lpSurface are the
    // picture; the upload happens while the canvas is locked.
    UploadCubeTexture(desc.lpSurface);
    o.canvas->Unlock(nullptr);
    return TRUE;
}

// ---- set-up: the picture into an imaging bitmap (Demo22) -----------------------------------

// FALSE where the demo ends without drawing. A bitmap that cannot be made or locked ends it too:
// there would be no pixels to upload.
static BOOL LoadBitmapTexture(BitmapObjects& o) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IImagingFactory, reinterpret_cast<void**>(&o.factory))))
        return FALSE;
    if (FAILED(o.factory->CreateImageFromFile(kPicturePath, &o.image)))
        return FALSE;
    if (FAILED(o.factory->CreateBitmapFromImage(o.image, kTextureEdge, kTextureEdge,
                                                PixelFormat16bppRGB565, InterpolationHintDefault,
                                                &o.bitmap)))
        return FALSE;
    RECT whole = {0, 0, kTextureEdge, kTextureEdge};
    BitmapData locked = {};
    if (FAILED(o.bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked)))
        return FALSE;
    UploadCubeTexture(locked.Scan0);
    o.bitmap->UnlockBits(&locked);
    return TRUE;
}

// ---- set-up and frames, both demos --------------------------------------------------------

// Whole degrees; the Y step is added in double precision and stored back as a float.
static struct { GLfloat ax, ay; } g_cubeTurn;

static void SetUpTexturedCube(GLfloat ax, GLfloat ay) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glVertexPointer(3, GL_FLOAT, 0, g_cubeVertices);
    glTexCoordPointer(2, GL_FLOAT, 0, g_cubeTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The negative near distance makes GL refuse the frustum: the projection stays the identity
    // and the cube is seen in parallel projection, as it always has been.
    SetPerspective(45.0f, 4.0f / 3.0f, -2.0f, 2.0f);
    glMatrixMode(GL_MODELVIEW);
    // Blending was switched on above only to be switched off again: the cube is opaque.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    g_cubeTurn = {ax, ay};
}

static void DrawTexturedCube(int) {
    auto& [ax, ay] = g_cubeTurn;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(ax, 1, 0, 0);
    glRotatef(ay, 0, 1, 0);
    DrawCubeInFaceColours(0.5f, true);
    ax = ax + 10.0f;
    ay = static_cast<GLfloat>(static_cast<double>(ay) + 20.0);
}

// ---- Demo21: the picture through a DirectDraw canvas ---------------------------------------

static BOOL SetUpDemo21(HWND window) {
    CanvasObjects objects;
    BOOL loaded = LoadCanvasTexture(window, objects);
    // The canvas, then the primary surface, then DirectDraw; anything left from an early end too.
    ReleaseObject(objects.image);
    ReleaseObject(objects.factory);
    ReleaseObject(objects.canvas);
    ReleaseObject(objects.primary);
    ReleaseObject(objects.directDraw);
    if (!loaded)
        return FALSE;
    SetUpTexturedCube(0.0f, 0.0f);
    return TRUE;
}

const Demo g_demo21 = {
    .number = 21,
    .description = "lit cube textured with 001.jpg drawn into a DirectDraw canvas",
    .handler = OnDemo21,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kWholeWindow,
    .galleryFrame = 3,
    .checkedFrames = {3, 99, -1},
    .features = "texture from JPEG through a DirectDraw canvas, ambient lighting, depth test",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo21,
    .frame = DrawTexturedCube,
};

void OnDemo21(HWND window) {
    RunDemo(g_demo21, window);
}

// ---- Demo22: the picture through an imaging bitmap -----------------------------------------

static BOOL SetUpDemo22(HWND) {
    BitmapObjects objects;
    BOOL loaded = LoadBitmapTexture(objects);
    ReleaseObject(objects.bitmap);
    ReleaseObject(objects.factory);
    ReleaseObject(objects.image);
    if (!loaded)
        return FALSE;
    SetUpTexturedCube(30.0f, 60.0f);
    return TRUE;
}

const Demo g_demo22 = {
    .number = 22,
    .description = "lit cube textured with 001.jpg decoded into an imaging bitmap",
    .handler = OnDemo22,
    .frames = kFrames,
    .pacing = Pacing::Pause30,
    .viewport = kWholeWindow,
    .galleryFrame = 3,
    .checkedFrames = {3, 99, -1},
    .features = "texture from JPEG through an imaging bitmap, ambient lighting, depth test",
    .glErrors = {{GL_INVALID_VALUE, "glFrustumx with zNear -2 (SetPerspective)"}},
    .setUp = SetUpDemo22,
    .frame = DrawTexturedCube,
};

void OnDemo22(HWND window) {
    RunDemo(g_demo22, window);
}
