#include "fuzz/fuzz_targets.h"

#include "music/tag_report.h"
#include "music/track_tag.h"
#include "platform/imaging.h"
#include "platform/imaging/picture.h"
#include "platform/png_file.h"
#include "platform/wide.h"
#include "toolkit/bitmap_texture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// 64 x 64: many JPEG blocks and RLE runs, and larger than every bitmap asked for, so resampling
// goes both ways.
constexpr std::uint64_t kFuzzedPixels = 1 << 12;

// Where the pixel sum goes, so that reading the pixels is not optimised away.
volatile unsigned g_pixelSum = 0;

// Makes the image's bitmap at the asked size and reads every pixel of it.
static void DecodeImage(IImagingFactory* factory, IImage* image, UINT width, UINT height) {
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
}

int Imaging(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    UINT width = 1 + (data[0] & 15) * 4u;
    UINT height = 1 + (data[0] >> 4) * 4u;
    // A picture of many pixels runs the same code as a small one, only for longer; the fuzzer
    // spends its time better on small ones. Pictures too large for their file still go
    // through, to be refused.
    imaging::PictureInfo info;
    std::string why;
    imaging::Bytes picture(data + 1, size - 1);
    if (imaging::ReadPictureInfo(picture, info, why)) {
        std::uint64_t pixels = std::uint64_t(info.width) * std::uint64_t(info.height);
        // A JPEG is decoded at as little as an eighth of its size each way.
        if (info.kind == imaging::PictureKind::Jpeg)
            pixels = ((std::uint64_t(info.width) + 7) / 8) * ((std::uint64_t(info.height) + 7) / 8);
        if (pixels > kFuzzedPixels && pixels * 3 <= imaging::DecodeBudget(picture.size()))
            return 0;
    }
    // A factory of its own each time, so that nothing outlives the input. Other objects may be
    // alive already when the suite replays this beside other tests.
    int objectsBefore = ImagingLiveObjectCount();
    bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    IImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IImagingFactory, reinterpret_cast<void**>(&factory))))
        __builtin_trap();
    IImage* image = nullptr;
    if (SUCCEEDED(factory->CreateImageFromBuffer(data + 1, static_cast<UINT>(size - 1),
                                                 BufferDisposalFlagNone, &image))) {
        DecodeImage(factory, image, width, height);
        image->Release();
    }
    factory->Release();
    if (initialised)
        CoUninitialize();
    if (ImagingLiveObjectCount() != objectsBefore)
        __builtin_trap();
    return 0;
}

// A file in memory holding just these bytes, the same one each time; its host path is
// /proc/self/fd/N.
static int FileInMemory(const std::uint8_t* data, std::size_t size) {
    static const int file = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, 0) != 0 ||
        pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();
    return file;
}

int TrackTagFile(const std::uint8_t* data, std::size_t size) {
    // What the reader finds in memory first, to hold the file's reading to.
    int fromMemory = ReadTrackTagBytes(data, size);
    ::TrackTag texts = g_trackTag;
    std::string cover(reinterpret_cast<const char*>(g_coverData),
                      g_coverData != nullptr ? static_cast<std::size_t>(g_coverSize) : 0);
    ReleaseCoverData();

    int file = FileInMemory(data, size);
    static const std::u16string path = u"\\proc\\self\\fd\\" + Utf8ToWide(std::to_string(file));
    int result = ReadTrackTag(path.c_str());
    if (result != fromMemory || std::memcmp(&texts, &g_trackTag, sizeof texts) != 0 ||
        cover !=
            std::string_view(reinterpret_cast<const char*>(g_coverData),
                             g_coverData != nullptr ? static_cast<std::size_t>(g_coverSize) : 0))
        __builtin_trap();
    ReleaseCoverData();
    return 0;
}

int ReferenceFrame(const std::uint8_t* data, std::size_t size) {
    // As for Imaging: large pictures within their budget only take longer.
    imaging::PictureInfo info;
    std::string why;
    if (imaging::ReadPictureInfo(imaging::Bytes(data, size), info, why) &&
        std::uint64_t(info.width) * std::uint64_t(info.height) > kFuzzedPixels &&
        std::uint64_t(info.width) * std::uint64_t(info.height) * 4 <= imaging::DecodeBudget(size))
        return 0;
    int file = FileInMemory(data, size);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    if (!ReadPngRgb(path, width, height, rgb, &why))
        return 0;
    if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3)
        __builtin_trap();
    unsigned sum = 0;
    for (std::uint8_t byte : rgb)
        sum += byte;
    g_pixelSum = sum;
    return 0;
}

int BitmapFile(const std::uint8_t* data, std::size_t size) {
    int file = FileInMemory(data, size);
    static const std::string path = "\\proc\\self\\fd\\" + std::to_string(file);
    BITMAPINFOHEADER header{};
    unsigned char* pixels = LoadBitmapFile(path.c_str(), &header);
    if (pixels == nullptr)
        return 0;
    // Every byte of every row GL would read, padding included.
    std::size_t stride = (static_cast<std::size_t>(header.biWidth) * 3 + 3) & ~std::size_t{3};
    unsigned sum = 0;
    for (std::size_t i = 0; i < stride * static_cast<std::size_t>(header.biHeight); ++i)
        sum += pixels[i];
    g_pixelSum = sum;
    delete[] pixels;
    return 0;
}

} // namespace fuzz
