// The drawing canvas (DirectDraw surfaces in system memory) and IImage::Draw into it, and the
// thread's last error after a file that would not open.
#include "platform/ddraw.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/gdi.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "support/encode_image.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- fixtures -------------------------------------------------------------------------------

// DirectDraw with its cooperative level set, and the primary surface, as a program gets them.
struct DirectDrawSetUp {
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;

    DirectDrawSetUp() {
        EXPECT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
        EXPECT_EQ(directDraw->SetCooperativeLevel(Window(), DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    }
    ~DirectDrawSetUp() {
        primary->Release();
        directDraw->Release();
    }
    DirectDrawSetUp(const DirectDrawSetUp&) = delete;
    DirectDrawSetUp& operator=(const DirectDrawSetUp&) = delete;

    // Any window will do; the canvas never looks at it.
    static HWND Window() { return reinterpret_cast<HWND>(0x100); }

    IDirectDrawSurface* Canvas(DWORD width, DWORD height) {
        DDSURFACEDESC desc = CanvasDescription(width, height);
        IDirectDrawSurface* canvas = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &canvas, nullptr), DD_OK);
        return canvas;
    }

    static DDSURFACEDESC CanvasDescription(DWORD width, DWORD height) {
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwHeight = height;
        desc.dwWidth = width;
        desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        return desc;
    }
};

// The canvas's pixels, rows packed, read through Lock.
std::vector<std::uint16_t> ReadCanvas(IDirectDrawSurface* canvas, int width, int height) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    std::vector<std::uint16_t> pixels;
    if (canvas->Lock(nullptr, &desc, 0, nullptr) != DD_OK) {
        ADD_FAILURE() << "Lock failed";
        return pixels;
    }
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(
            static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch);
        pixels.insert(pixels.end(), row, row + width);
    }
    canvas->Unlock(nullptr);
    return pixels;
}

// The same picture through the bitmap path, packed.
std::vector<std::uint16_t> BitmapPixels(IImagingFactory* factory, IImage* image, int width,
                                        int height) {
    IBitmapImage* bitmap = nullptr;
    std::vector<std::uint16_t> pixels;
    if (FAILED(factory->CreateBitmapFromImage(image, width, height, PixelFormat16bppRGB565,
                                              InterpolationHintDefault, &bitmap))) {
        ADD_FAILURE() << "CreateBitmapFromImage failed";
        return pixels;
    }
    BitmapData data = {};
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
    const auto* first = static_cast<const std::uint16_t*>(data.Scan0);
    pixels.assign(first, first + static_cast<std::size_t>(width) * height);
    bitmap->UnlockBits(&data);
    bitmap->Release();
    return pixels;
}

class DrawingCanvas : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ForgetImagingLeftovers();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        EXPECT_EQ(DirectDrawLiveObjectCount(), 0);
        EXPECT_EQ(ImagingLiveObjectCount(), 0);
    }

    IImage* OpenPicture(const test::ByteVector& bytes, const char* name) {
        test::WriteFile(folder_.path() / name, bytes);
        if (factory_ == nullptr) {
            EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IImagingFactory, reinterpret_cast<void**>(&factory_)),
                      S_OK);
        }
        IImage* image = nullptr;
        std::u16string path = DevicePathFromHost(folder_.path() / name);
        EXPECT_EQ(factory_->CreateImageFromFile(path.c_str(), &image), S_OK);
        return image;
    }

    void ReleaseFactory() {
        if (factory_)
            factory_->Release();
        factory_ = nullptr;
    }

    TempFolder folder_;
    IImagingFactory* factory_ = nullptr;
};

// ---- the canvas ---------------------------------------------------------------------------

// The canvas is one block of 5-6-5 pixels whose rows are exactly twice the width apart, black
// until something draws there, and a lock says so in the surface record.
TEST_F(DrawingCanvas, LockWithoutADrawGivesPackedBlackRows) {
    DirectDrawSetUp dd;
    for (auto [width, height] : {std::pair{64, 64}, {100, 50}, {1, 1}}) {
        IDirectDrawSurface* canvas = dd.Canvas(width, height);
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->Restore(), DD_OK);
        DDSURFACEDESC desc;
        std::memset(&desc, 0xAB, sizeof desc);
        desc.dwSize = sizeof desc;
        ASSERT_EQ(canvas->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        EXPECT_EQ(desc.dwWidth, DWORD(width));
        EXPECT_EQ(desc.dwHeight, DWORD(height));
        EXPECT_EQ(desc.lPitch, 2 * width);
        EXPECT_EQ(desc.lXPitch, 2);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xF800u);
        EXPECT_EQ(desc.ddsCaps.dwCaps, DDSCAPS_SYSTEMMEMORY);
        ASSERT_NE(desc.lpSurface, nullptr);
        const auto* bytes = static_cast<const std::uint8_t*>(desc.lpSurface);
        std::size_t size = static_cast<std::size_t>(width) * height * 2;
        EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(canvas->Unlock(nullptr), DD_OK);
        EXPECT_EQ(canvas->Release(), 0u);
    }
}

// A picture drawn over the whole canvas is pixel for pixel the bitmap of the same size: the
// same decoding and the same scaling, shrinking (JPEG) or enlarging (PNG).
TEST_F(DrawingCanvas, DrawnPictureEqualsTheBitmapOfTheSamePicture) {
    DirectDrawSetUp dd;
    struct Case {
        const char* name;
        test::ByteVector bytes;
    };
    const Case cases[] = {
        {"shrunk.jpg", test::EncodeJpeg(test::Quadrants(256, 128))},
        {"enlarged.png", test::EncodePng(test::Quadrants(40, 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IImage* image = OpenPicture(c.bytes, c.name);
        ASSERT_NE(image, nullptr);
        IDirectDrawSurface* canvas = dd.Canvas(64, 64);
        HDC dc = nullptr;
        ASSERT_EQ(canvas->GetDC(&dc), DD_OK);
        RECT whole = {0, 0, 64, 64};
        EXPECT_EQ(image->Draw(dc, &whole, nullptr), S_OK);
        EXPECT_EQ(canvas->ReleaseDC(dc), DD_OK);
        std::vector<std::uint16_t> drawn = ReadCanvas(canvas, 64, 64);
        EXPECT_EQ(drawn, BitmapPixels(factory_, image, 64, 64));
        // The quadrants where they belong: red top left, white bottom right.
        EXPECT_EQ(drawn[8 * 64 + 8] & 0xF800, 0xF800);
        EXPECT_EQ(drawn[8 * 64 + 8] & 0x07FF, 0);
        EXPECT_EQ(drawn[56 * 64 + 56], 0xFFFF);
        canvas->Release();
        image->Release();
    }
    ReleaseFactory();
}

// Drawn into part of the canvas, the picture is scaled to that rectangle; what falls outside the
// canvas is clipped and nothing around the rectangle changes.
TEST_F(DrawingCanvas, DrawIntoPartOfTheCanvasIsScaledAndClipped) {
    DirectDrawSetUp dd;
    IImage* image = OpenPicture(test::EncodePng(test::Quadrants(40, 30)), "q.png");
    ASSERT_NE(image, nullptr);
    const std::vector<std::uint16_t> at32 = BitmapPixels(factory_, image, 32, 32);
    const std::vector<std::uint16_t> at64 = BitmapPixels(factory_, image, 64, 64);
    struct Case {
        RECT rect;
        const std::vector<std::uint16_t>* scaled; // the picture at the rectangle's size
    };
    const Case cases[] = {
        {{16, 8, 48, 40}, &at32},   // inside
        {{-40, 20, 24, 84}, &at64}, // over the left and bottom edges
        {{64, 0, 128, 64}, &at64},  // wholly beside the canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top);
        IDirectDrawSurface* canvas = dd.Canvas(64, 64);
        HDC dc = nullptr;
        ASSERT_EQ(canvas->GetDC(&dc), DD_OK);
        EXPECT_EQ(image->Draw(dc, &c.rect, nullptr), S_OK);
        canvas->ReleaseDC(dc);
        std::vector<std::uint16_t> drawn = ReadCanvas(canvas, 64, 64);
        const int w = c.rect.right - c.rect.left;
        int mismatches = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool inside =
                    x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                std::uint16_t want =
                    inside ? (*c.scaled)[(y - c.rect.top) * w + (x - c.rect.left)] : 0;
                mismatches += drawn[y * 64 + x] != want;
            }
        EXPECT_EQ(mismatches, 0);
        canvas->Release();
    }
    image->Release();
    ReleaseFactory();
}

// Calls out of order or with wrong arguments are refused with the platform's codes, and nothing
// is written anywhere: a device context that was released, or whose surface is gone, is refused.
TEST_F(DrawingCanvas, CallsOutOfOrderAreRefused) {
    IDirectDraw* directDraw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    DDSURFACEDESC desc = DirectDrawSetUp::CanvasDescription(64, 64);
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_INVALIDPARAMS);
    ASSERT_EQ(directDraw->SetCooperativeLevel(DirectDrawSetUp::Window(), DDSCL_NORMAL), DD_OK);

    // Descriptions that cannot be met.
    DDSURFACEDESC wrongSize = desc, deepPixels = desc, tooWide = desc;
    wrongSize.dwSize = 100;
    deepPixels.ddpfPixelFormat.dwRGBBitCount = 24;
    tooWide.dwWidth = 5000;
    EXPECT_EQ(directDraw->CreateSurface(&wrongSize, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(directDraw->CreateSurface(&deepPixels, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(directDraw->CreateSurface(&tooWide, &surface, nullptr), DDERR_INVALIDPARAMS);

    // One primary surface at a time, and it has no pixels to give.
    DDSURFACEDESC primaryDesc = {};
    primaryDesc.dwSize = sizeof primaryDesc;
    primaryDesc.dwFlags = DDSD_CAPS;
    primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface *primary = nullptr, *second = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&primaryDesc, &primary, nullptr), DD_OK);
    EXPECT_EQ(directDraw->CreateSurface(&primaryDesc, &second, nullptr),
              DDERR_PRIMARYSURFACEALREADYEXISTS);
    HDC dc = nullptr;
    EXPECT_EQ(primary->GetDC(&dc), DDERR_UNSUPPORTED);
    DDSURFACEDESC locked = {};
    locked.dwSize = sizeof locked;
    EXPECT_EQ(primary->Lock(nullptr, &locked, 0, nullptr), DDERR_UNSUPPORTED);
    primary->Release();
    ASSERT_EQ(directDraw->CreateSurface(&primaryDesc, &second, nullptr), DD_OK);
    second->Release();

    // A lock and a device context exclude each other.
    ASSERT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
    ASSERT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    EXPECT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->GetDC(&dc), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    HDC another = nullptr;
    EXPECT_EQ(surface->GetDC(&another), DDERR_DCALREADYCREATED);
    EXPECT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->ReleaseDC(reinterpret_cast<HDC>(0x10)), DDERR_INVALIDPARAMS);

    IImage* image = OpenPicture(test::EncodePng(test::Quadrants(8, 8)), "q.png");
    RECT whole = {0, 0, 64, 64}, inverted = {64, 0, 0, 64};
    EXPECT_EQ(image->Draw(dc, &whole, &whole), E_NOTIMPL);
    EXPECT_EQ(image->Draw(dc, &inverted, nullptr), E_INVALIDARG);
    EXPECT_EQ(image->Draw(dc, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(image->Draw(dc, &whole, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadCanvas(surface, 64, 64), std::vector<std::uint16_t>(64 * 64, 0));

    // A surface released with its context out takes the context with it.
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    surface->Release();
    EXPECT_EQ(image->Draw(dc, &whole, nullptr), E_INVALIDARG);
    image->Release();
    ReleaseFactory();

    // Surfaces keep their DirectDraw object alive, whatever the order of release.
    ASSERT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    directDraw->Release();
    EXPECT_EQ(DirectDrawLiveObjectCount(), 2);
    surface->Release();
}

// A canvas's device context is one of GDI's, kept with the screen's and the memory ones: each
// kind is refused where another is wanted, none is closed by another's call, and no handle of a
// closed context comes back for a new one.
TEST_F(DrawingCanvas, EveryDeviceContextIsInOneRegistry) {
    DirectDrawSetUp dd;
    IDirectDrawSurface* canvas = dd.Canvas(8, 8);
    IImage* image = OpenPicture(test::EncodePng(test::Quadrants(8, 8)), "q.png");
    ASSERT_NE(image, nullptr);
    RECT whole = {0, 0, 8, 8};
    std::vector<HDC> closed;
    for (int round = 0; round < 3; ++round) {
        HDC surface = nullptr;
        ASSERT_EQ(canvas->GetDC(&surface), DD_OK);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(surface);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(memory, nullptr);
        for (HDC dc : {surface, screen, memory})
            EXPECT_EQ(std::count(closed.begin(), closed.end(), dc), 0);

        EXPECT_EQ(ReleaseDC(nullptr, surface), 0);
        EXPECT_EQ(DeleteDC(surface), FALSE);
        EXPECT_EQ(image->Draw(screen, &whole, nullptr), E_INVALIDARG);
        EXPECT_EQ(image->Draw(memory, &whole, nullptr), E_INVALIDARG);
        EXPECT_EQ(image->Draw(surface, &whole, nullptr), S_OK);

        EXPECT_EQ(canvas->ReleaseDC(surface), DD_OK);
        EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
        EXPECT_EQ(DeleteDC(memory), TRUE);
        for (HDC dc : {surface, screen, memory}) {
            EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
            closed.push_back(dc);
        }
    }
    canvas->Release();
    image->Release();
    ReleaseFactory();
}

// ---- the thread's last error ----------------------------------------------------------------

// A file that does not open leaves the reason as the thread's last error, as the handset's file
// system would; the imaging factory's files go the same way. Another thread keeps its own.
TEST(LastError, FilesThatDoNotOpenSayWhy) {
    test::ForgetImagingLeftovers();
    TempFolder folder;
    test::WriteFile(folder.path() / "there.txt", {'x'});
    struct Case {
        std::u16string path;
        DWORD error;
    };
    const Case cases[] = {
        {DevicePathFromHost(folder.path() / "missing.jpg"), ERROR_FILE_NOT_FOUND},
        {DevicePathFromHost(folder.path() / "no folder" / "a.jpg"), ERROR_PATH_NOT_FOUND},
        {DevicePathFromHost(folder.path() / "there.txt" / "a.jpg"), ERROR_PATH_NOT_FOUND},
        {u"relative\\a.jpg", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(OpenDeviceFile(c.path.c_str(), "rb"), nullptr);
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.path.begin(), c.path.end());
    }

    // Success leaves the last error alone.
    SetLastError(ERROR_NO_MORE_FILES);
    std::FILE* there =
        OpenDeviceFile(DevicePathFromHost(folder.path() / "there.txt").c_str(), "rb");
    ASSERT_NE(there, nullptr);
    std::fclose(there);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IImagingFactory* factory = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IImage* image = nullptr;
    SetLastError(0);
    EXPECT_TRUE(FAILED(factory->CreateImageFromFile(
        DevicePathFromHost(folder.path() / "missing.jpg").c_str(), &image)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    factory->Release();
    CoUninitialize();

    DWORD seenByAnother = 1;
    std::thread([&] { seenByAnother = GetLastError(); }).join();
    EXPECT_EQ(seenByAnother, 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
