#include "fuzz/fuzz_targets.h"

#include "music/tag_report.h"
#include "music/track_tag.h"
#include "platform/imaging.h"
#include "platform/imaging/picture.h"

#include <string>

namespace fuzz {

int TrackTag(const std::uint8_t* data, std::size_t size) {
    int result = ReadTrackTagBytes(data, size);
    if (result != 1 && result != 3)
        __builtin_trap();
    if ((result == 3) != (g_coverData != nullptr && g_coverSize > 0))
        __builtin_trap();
    // The report hashes the cover and escapes every text, touching all of both.
    FormatTagReport("fuzz.mp3", result);
    ReleaseCoverData();
    return 0;
}

constexpr std::uint64_t kFuzzedPixels = 1 << 16;

// Where the pixel sum goes, so that reading the pixels is not optimised away.
volatile unsigned g_pixelSum = 0;

static IImagingFactory* Factory() {
    static IImagingFactory* factory = [] {
        IImagingFactory* made = nullptr;
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                         reinterpret_cast<void**>(&made));
        return made;
    }();
    return factory;
}

int Imaging(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    UINT width = 1 + (data[0] & 15) * 17u;
    UINT height = 1 + (data[0] >> 4) * 17u;
    // A picture of many pixels runs the same code as a small one, only for longer; the fuzzer
    // spends its time better on small ones. Pictures too large for their file still go
    // through, to be refused.
    imaging::PictureInfo info;
    std::string why;
    imaging::Bytes picture(data + 1, size - 1);
    if (imaging::ReadPictureInfo(picture, info, why)) {
        std::uint64_t pixels = std::uint64_t(info.width) * std::uint64_t(info.height);
        if (pixels > kFuzzedPixels && pixels * 3 <= imaging::DecodeBudget(picture.size()))
            return 0;
    }
    IImagingFactory* factory = Factory();
    IImage* image = nullptr;
    if (FAILED(factory->CreateImageFromBuffer(data + 1, static_cast<UINT>(size - 1),
                                              BufferDisposalFlagNone, &image)))
        return 0;
    IBitmapImage* bitmap = nullptr;
    if (SUCCEEDED(factory->CreateBitmapFromImage(image, width, height, PixelFormat16bppRGB565,
                                                 InterpolationHintDefault, &bitmap))) {
        RECT whole = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        BitmapData locked{};
        if (FAILED(bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked)))
            __builtin_trap();
        // Every pixel is read, so a pixel left unwritten or out of bounds shows.
        unsigned sum = 0;
        for (UINT y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.Scan0) + y * locked.Stride;
            for (UINT x = 0; x < width * 2; ++x)
                sum += row[x];
        }
        bitmap->UnlockBits(&locked);
        bitmap->Release();
        g_pixelSum = sum;
    }
    image->Release();
    if (ImagingLiveObjectCount() != 1)
        __builtin_trap();
    return 0;
}

} // namespace fuzz
