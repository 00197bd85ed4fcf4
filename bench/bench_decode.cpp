// A 1600 x 1600 JPEG asked for at 256 x 256, the way the cover demos ask for pictures: through
// the imaging objects (decoded at a reduced DCT scale, then averaged down), against decoding
// every pixel and averaging all of them down. Goal: the first at most 0.35 of the second.
#include "platform/imaging.h"
#include "platform/imaging/picture.h"
#include "support/encode_image.h"

#include "micro_bench.h"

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

void ImagingObjects(bench::Sample& sample, bool grainy) {
    const test::ByteVector& jpeg = Picture(grainy);
    sample.Label(std::to_string(jpeg.size() / 1024) + " KiB");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                     reinterpret_cast<void**>(&factory));
    while (sample.Next()) {
        IImage* image = nullptr;
        IBitmapImage* bitmap = nullptr;
        factory->CreateImageFromBuffer(jpeg.data(), static_cast<UINT>(jpeg.size()),
                                       BufferDisposalFlagNone, &image);
        if (FAILED(factory->CreateBitmapFromImage(image, kTarget, kTarget, PixelFormat16bppRGB565,
                                                  InterpolationHintDefault, &bitmap))) {
            sample.Fail("decode failed");
            break;
        }
        BitmapData data{};
        bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data);
        bench::KeepAlive(*static_cast<std::uint16_t*>(data.Scan0));
        bitmap->UnlockBits(&data);
        bitmap->Release();
        image->Release();
    }
    factory->Release();
    CoUninitialize();
}

void FullDecodeThenResample(bench::Sample& sample, bool grainy) {
    const test::ByteVector& jpeg = Picture(grainy);
    sample.Label(std::to_string(jpeg.size() / 1024) + " KiB");
    std::vector<std::uint16_t> out(std::size_t{kTarget} * kTarget);
    while (sample.Next()) {
        imaging::RgbPicture picture;
        std::string why;
        if (!imaging::DecodeJpeg(jpeg, kSource, kSource, picture, why) ||
            !imaging::ResampleToRgb565(picture, kTarget, kTarget, out.data())) {
            sample.Fail("decode failed");
            break;
        }
        bench::KeepAlive(out.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    for (bool grainy : {false, true}) {
        std::string arg = grainy ? "/grainy:1" : "/grainy:0";
        bench::RunMicro(run, "ImagingObjects" + arg,
                        [grainy](bench::Sample& sample) { ImagingObjects(sample, grainy); });
        bench::RunMicro(run, "FullDecodeThenResample" + arg, [grainy](bench::Sample& sample) {
            FullDecodeThenResample(sample, grainy);
        });
    }
    return run.failed ? 1 : 0;
}
