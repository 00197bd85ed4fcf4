// The picture's way into Demo21's and Demo22's texture, from "\SD Card\001.jpg" on the sample
// card to the 64 x 64 RGB565 block that glTexImage2D reads (the upload itself is the same for
// both and left out). Demo21: its own factory, the image, DirectDraw with its primary surface
// and a canvas, Draw into the canvas's device context, Lock. Demo22: its own factory, the image,
// CreateBitmapFromImage, LockBits. Beside them the floor: the file's bytes decoded at the
// smallest DCT scale that still covers 64 x 64 and averaged down, with no object around them.
// Goal: the canvas path at most 1.2 times the bitmap path.
#include "platform/ddraw.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/imaging/picture.h"

#include "micro_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const WCHAR kPicture[] = u"\\SD Card\\001.jpg";
constexpr int kEdge = 64;
// A stand-in window handle: the canvas only needs one to be given.
HWND const kWindow = reinterpret_cast<HWND>(0x100);

IImagingFactory* OwnFactory() {
    IImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                     reinterpret_cast<void**>(&factory));
    return factory;
}

void CanvasPath(bench::Sample& sample) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (sample.Next()) {
        IDirectDraw* directDraw = nullptr;
        IDirectDrawSurface *primary = nullptr, *canvas = nullptr;
        DirectDrawCreate(nullptr, &directDraw, nullptr);
        directDraw->SetCooperativeLevel(kWindow, 0);
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        directDraw->CreateSurface(&desc, &primary, nullptr);
        IImagingFactory* factory = OwnFactory();
        IImage* image = nullptr;
        if (FAILED(factory->CreateImageFromFile(kPicture, &image))) {
            sample.Fail("no 001.jpg on the sample card");
            break;
        }
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwHeight = desc.dwWidth = kEdge;
        desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        directDraw->CreateSurface(&desc, &canvas, nullptr);
        canvas->Restore();
        HDC dc = nullptr;
        canvas->GetDC(&dc);
        RECT whole = {0, 0, kEdge, kEdge};
        if (FAILED(image->Draw(dc, &whole, nullptr)))
            sample.Fail("Draw failed");
        canvas->ReleaseDC(dc);
        factory->Release();
        image->Release();
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        canvas->Lock(nullptr, &desc, 0, nullptr);
        bench::KeepAlive(*static_cast<std::uint16_t*>(desc.lpSurface));
        canvas->Unlock(nullptr);
        canvas->Release();
        primary->Release();
        directDraw->Release();
    }
    CoUninitialize();
}

void BitmapPath(bench::Sample& sample) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (sample.Next()) {
        IImagingFactory* factory = OwnFactory();
        IImage* image = nullptr;
        if (FAILED(factory->CreateImageFromFile(kPicture, &image))) {
            sample.Fail("no 001.jpg on the sample card");
            break;
        }
        IBitmapImage* bitmap = nullptr;
        if (FAILED(factory->CreateBitmapFromImage(image, kEdge, kEdge, PixelFormat16bppRGB565,
                                                  InterpolationHintDefault, &bitmap))) {
            sample.Fail("CreateBitmapFromImage failed");
            break;
        }
        RECT whole = {0, 0, kEdge, kEdge};
        BitmapData locked = {};
        bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked);
        bench::KeepAlive(*static_cast<std::uint16_t*>(locked.Scan0));
        bitmap->UnlockBits(&locked);
        bitmap->Release();
        factory->Release();
        image->Release();
    }
    CoUninitialize();
}

void Floor(bench::Sample& sample) {
    std::vector<std::uint16_t> out(kEdge * kEdge);
    while (sample.Next()) {
        std::ifstream file(HostPathFromDevice(kPicture), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        imaging::RgbPicture picture;
        std::string why;
        if (!imaging::DecodePicture(bytes, kEdge, kEdge, picture, why) ||
            !imaging::ResampleToRgb565(picture, kEdge, kEdge, out.data())) {
            sample.Fail("decode failed");
            break;
        }
        bench::KeepAlive(out.data());
    }
}

// The processor time of the case's fastest sample: on a machine shared with other work the wall
// clock mostly measures the others, and the fastest sample is the one least disturbed by them.
double Fastest(const bench::MicroResult& result) {
    return *std::min_element(result.cpuSeconds.begin(), result.cpuSeconds.end());
}

} // namespace

int main(int argc, char** argv) {
    SetStorageCardFolder(QUILLORY_SAMPLE_CARD);
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    bench::MicroResult canvas = bench::RunMicro(run, "CanvasPath", CanvasPath);
    bench::MicroResult bitmap = bench::RunMicro(run, "BitmapPath", BitmapPath);
    bench::MicroResult floor = bench::RunMicro(run, "Floor", Floor);
    if (canvas.ran && bitmap.ran && floor.ran) {
        std::printf("canvas path / bitmap path: %.3f (goal at most 1.2)\n",
                    Fastest(canvas) / Fastest(bitmap));
        std::printf("canvas path / floor: %.3f, bitmap path / floor: %.3f\n",
                    Fastest(canvas) / Fastest(floor), Fastest(bitmap) / Fastest(floor));
    }
    return run.failed ? 1 : 0;
}
