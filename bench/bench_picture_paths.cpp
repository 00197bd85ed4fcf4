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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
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

void BM_CanvasPath(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (auto _ : state) {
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
            state.SkipWithError("no 001.jpg on the sample card");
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
            state.SkipWithError("Draw failed");
        canvas->ReleaseDC(dc);
        factory->Release();
        image->Release();
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        canvas->Lock(nullptr, &desc, 0, nullptr);
        benchmark::DoNotOptimize(*static_cast<std::uint16_t*>(desc.lpSurface));
        canvas->Unlock(nullptr);
        canvas->Release();
        primary->Release();
        directDraw->Release();
    }
    CoUninitialize();
}

void BM_BitmapPath(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (auto _ : state) {
        IImagingFactory* factory = OwnFactory();
        IImage* image = nullptr;
        if (FAILED(factory->CreateImageFromFile(kPicture, &image))) {
            state.SkipWithError("no 001.jpg on the sample card");
            break;
        }
        IBitmapImage* bitmap = nullptr;
        if (FAILED(factory->CreateBitmapFromImage(image, kEdge, kEdge, PixelFormat16bppRGB565,
                                                  InterpolationHintDefault, &bitmap))) {
            state.SkipWithError("CreateBitmapFromImage failed");
            break;
        }
        RECT whole = {0, 0, kEdge, kEdge};
        BitmapData locked = {};
        bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked);
        benchmark::DoNotOptimize(*static_cast<std::uint16_t*>(locked.Scan0));
        bitmap->UnlockBits(&locked);
        bitmap->Release();
        factory->Release();
        image->Release();
    }
    CoUninitialize();
}

void BM_Floor(benchmark::State& state) {
    std::vector<std::uint16_t> out(kEdge * kEdge);
    for (auto _ : state) {
        std::ifstream file(HostPathFromDevice(kPicture), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        imaging::RgbPicture picture;
        std::string why;
        if (!imaging::DecodePicture(bytes, kEdge, kEdge, picture, why) ||
            !imaging::ResampleToRgb565(picture, kEdge, kEdge, out.data())) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// On a shared machine the fastest repetition is the one least disturbed by others.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_CanvasPath)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapPath)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's fastest processor time (its "_min" row, or its only row) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool isMin = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (run.run_type == Run::RT_Iteration || isMin) {
                const std::string& base = run.run_name.function_name;
                // Processor time: on a machine shared with other work the wall clock mostly
                // measures the others.
                double time = run.GetAdjustedCPUTime();
                if (isMin || !best.count(base))
                    best[base] = time;
            }
        }
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv) {
    SetStorageCardFolder(QUILLORY_SAMPLE_CARD);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& best = reporter.best;
    if (best.count("BM_CanvasPath") && best.count("BM_BitmapPath") && best.count("BM_Floor")) {
        std::printf("canvas path / bitmap path: %.3f (goal at most 1.2)\n",
                    best["BM_CanvasPath"] / best["BM_BitmapPath"]);
        std::printf("canvas path / floor: %.3f, bitmap path / floor: %.3f\n",
                    best["BM_CanvasPath"] / best["BM_Floor"],
                    best["BM_BitmapPath"] / best["BM_Floor"]);
    }
    benchmark::Shutdown();
    return 0;
}
