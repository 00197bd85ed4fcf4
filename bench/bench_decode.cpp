// A 1600 x 1600 JPEG asked for at 256 x 256, the way the cover demos ask for pictures: through
// the imaging objects (decoded at a reduced DCT scale, then averaged down), against decoding
// every pixel and averaging all of them down. Goal: the first at most 0.35 of the second.
#include "platform/imaging.h"
#include "platform/imaging/picture.h"
#include "support/encode_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kSource = 1600;
constexpr int kTarget = 256;

// Two pictures of the same scene: smooth gradients and rings, and the same with per-pixel
// grain as in a photograph. Entropy decoding, which no DCT scale can skip, costs little in the
// first and much in the second, so the two bracket what the scaled decode saves.
const test::ByteVector& Picture(bool grainy) {
    auto make = [](int grainSize) {
        test::RgbaPicture picture{kSource, kSource,
                                  test::ByteVector(std::size_t{kSource} * kSource * 4)};
        unsigned noise = 12345;
        for (int y = 0; y < kSource; ++y)
            for (int x = 0; x < kSource; ++x) {
                noise = noise * 1103515245u + 12345u;
                int grain =
                    grainSize ? static_cast<int>((noise >> 16) % (2 * grainSize)) - grainSize : 0;
                double ring = std::sin(std::hypot(x - 700.0, y - 900.0) / 23.0);
                std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * kSource + x) * 4];
                p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kSource + grain, 0, 255));
                p[1] = static_cast<std::uint8_t>(
                    std::clamp(static_cast<int>(128 + 100 * ring) + grain, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(y * 255 / kSource + grain, 0, 255));
                p[3] = 255;
            }
        return test::EncodeJpeg(picture, {90});
    };
    static const test::ByteVector smooth = make(0), grain = make(8);
    return grainy ? grain : smooth;
}

void BM_ImagingObjects(benchmark::State& state) {
    const test::ByteVector& jpeg = Picture(state.range(0) != 0);
    state.SetLabel(std::to_string(jpeg.size() / 1024) + " KiB");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                     reinterpret_cast<void**>(&factory));
    for (auto _ : state) {
        IImage* image = nullptr;
        IBitmapImage* bitmap = nullptr;
        factory->CreateImageFromBuffer(jpeg.data(), static_cast<UINT>(jpeg.size()),
                                       BufferDisposalFlagNone, &image);
        if (FAILED(factory->CreateBitmapFromImage(image, kTarget, kTarget, PixelFormat16bppRGB565,
                                                  InterpolationHintDefault, &bitmap))) {
            state.SkipWithError("decode failed");
            break;
        }
        BitmapData data{};
        bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data);
        benchmark::DoNotOptimize(*static_cast<std::uint16_t*>(data.Scan0));
        bitmap->UnlockBits(&data);
        bitmap->Release();
        image->Release();
    }
    factory->Release();
    CoUninitialize();
}
// On a shared machine the fastest repetition is the one least disturbed by others.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ImagingObjects)
    ->ArgName("grainy")
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

void BM_FullDecodeThenResample(benchmark::State& state) {
    const test::ByteVector& jpeg = Picture(state.range(0) != 0);
    state.SetLabel(std::to_string(jpeg.size() / 1024) + " KiB");
    std::vector<std::uint16_t> out(std::size_t{kTarget} * kTarget);
    for (auto _ : state) {
        imaging::RgbPicture picture;
        std::string why;
        if (!imaging::DecodeJpeg(jpeg, kSource, kSource, picture, why) ||
            !imaging::ResampleToRgb565(picture, kTarget, kTarget, out.data())) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FullDecodeThenResample)
    ->ArgName("grainy")
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
