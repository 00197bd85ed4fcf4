// Pictures made to cost as much as a file under 1 MB can make a decoder pay, each asked for at
// 256 x 256 as the demos ask, through the imaging objects down to LockBits. Each decode runs in
// a child process of its own, so that its CPU time and the memory it adds are its alone. Goal:
// none takes more than 1 s or 64 MB, whether it is decoded or refused; the figures give the
// worst of the samples against those limits.
#include "platform/imaging.h"
#include "support/encode_image.h"

#include "micro_bench.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::ByteVector;

constexpr std::size_t kUnderOneMegabyte = 1000000;
constexpr double kSecondsLimit = 1.0;
constexpr double kMegabytesLimit = 64.0;

// The largest picture the generator makes that still fits under 1 MB: `make` grows with its
// argument.
ByteVector LargestUnder(const std::function<ByteVector(int)>& make, int low, int high) {
    ByteVector best = make(low);
    while (low < high) {
        int middle = (low + high + 1) / 2;
        ByteVector bytes = make(middle);
        if (bytes.size() < kUnderOneMegabyte) {
            best = std::move(bytes);
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

// Grey pixels, smooth with specks of noise: a PNG or JPEG of many pixels and few bytes.
test::RgbaPicture Specked(int side, int specksPerThousand) {
    test::RgbaPicture picture{side, side, ByteVector(std::size_t(side) * side * 4, 255)};
    std::mt19937 random(3);
    for (std::size_t i = 0; i < std::size_t(side) * side; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>((i % side) * 255 / side);
        if (random() % 1000 < static_cast<unsigned>(specksPerThousand))
            v = static_cast<std::uint8_t>(random());
        std::memset(&picture.rgba[i * 4], v, 3);
    }
    return picture;
}

struct Case {
    const char* label;
    std::function<ByteVector()> make;
};

const Case kCases[] = {
    {"RLE8 BMP of 1 x 67108864 pixels",
     [] {
         // End of line, again and again, then end of picture.
         ByteVector rows(1022, 0);
         rows.back() = 1;
         return test::BmpFile({1, 67108864, 8, 1, {{1, 2, 3}}}, rows);
     }},
    {"RLE4 BMP of 2 x 2796202 pixels, ended at once",
     [] {
         return test::BmpFile({2, 2796202, 4, 2, {{1, 2, 3}}}, ByteVector{0, 1});
     }},
    {"1-bit BMP of noise under 1 MB",
     [] {
         return LargestUnder(
             [](int side) {
                 std::mt19937 random(5);
                 std::size_t stride = (std::size_t(side) + 31) / 32 * 4;
                 ByteVector pixels(stride * std::size_t(side));
                 for (auto& b : pixels)
                     b = static_cast<std::uint8_t>(random());
                 return test::BmpFile({side, side, 1, 0, {{0, 0, 0}, {255, 255, 255}}}, pixels);
             },
             1000, 4000);
     }},
    {"RGBA PNG of specks under 1 MB",
     [] {
         return LargestUnder(
             [](int specks) {
                 return test::EncodePng(Specked(3400, specks), {6, 8});
             },
             0, 19);
     }},
    // Inflate bombs: one pixel, then zeros the image data inflates to, a thousand to a byte.
    {"PNG of 1 x 1 whose image data inflates 900 MB past its row",
     [] {
         return test::PngFromImageData({.rows = {0, 1, 2, 3}, .zerosAfter = 900u << 20});
     }},
    {"interlaced PNG of 1 x 1 whose image data inflates 900 MB past its row",
     [] {
         return test::PngFromImageData(
             {.interlaced = true, .rows = {0, 1, 2, 3}, .zerosAfter = 900u << 20});
     }},
    {"PNG of 1 x 1 whose image data inflates 900 MB, in chunks of 1 KB",
     [] {
         return test::PngFromImageData(
             {.rows = {0, 1, 2, 3}, .zerosAfter = 900u << 20, .chunkBytes = 1024});
     }},
    // Rows that could take the file's size: the bomb is found only after the last row.
    {"PNG of 1000 x 1000 whose image data inflates 900 MB past its rows",
     [] {
         return test::PngFromImageData({.width = 1000,
                                        .height = 1000,
                                        .rows = ByteVector(1000 * 3001, 0),
                                        .zerosAfter = 900u << 20});
     }},
    {"progressive JPEG of 100 scans under 1 MB",
     [] {
         return LargestUnder(
             [](int side) {
                 // The most scans the decoder takes, each coefficient in its own.
                 return test::EncodeJpeg(Specked(side, 2),
                                         {.quality = 60, .grey = true, .scans = 100});
             },
             1500, 4000);
     }},
};

struct Cost {
    double seconds = 0;
    double addedMegabytes = 0;
    bool decoded = false;
};

double CpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// In a child: decode at 256 x 256 and lock the bitmap, or fail; `work` false does nothing, for
// the memory the child starts with.
Cost DecodeInChild(const ByteVector& bytes, bool work) {
    pid_t pid = fork();
    if (pid == 0) {
        int status = 2;
        if (work) {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            IImagingFactory* factory = nullptr;
            CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IImagingFactory, reinterpret_cast<void**>(&factory));
            IImage* image = nullptr;
            IBitmapImage* bitmap = nullptr;
            std::freopen("/dev/null", "w", stderr);
            if (SUCCEEDED(factory->CreateImageFromBuffer(bytes.data(),
                                                         static_cast<UINT>(bytes.size()),
                                                         BufferDisposalFlagNone, &image)) &&
                SUCCEEDED(factory->CreateBitmapFromImage(image, 256, 256, PixelFormat16bppRGB565,
                                                         InterpolationHintDefault, &bitmap))) {
                BitmapData data{};
                if (SUCCEEDED(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565,
                                               &data)))
                    status = 0;
            }
        }
        _exit(status);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {CpuSeconds(usage), usage.ru_maxrss / 1024.0,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// `file` is made at the first sample and kept for the others, with the memory a child starts with.
void HostilePicture(bench::Sample& sample, const Case& c, std::optional<ByteVector>& file,
                    Cost& idle) {
    if (!file) {
        file = c.make();
        idle = DecodeInChild(*file, false);
    }
    Cost worst;
    while (sample.Next()) {
        Cost cost = DecodeInChild(*file, true);
        sample.SetOperationTime(cost.seconds);
        worst.seconds = std::max(worst.seconds, cost.seconds);
        worst.addedMegabytes =
            std::max(worst.addedMegabytes, cost.addedMegabytes - idle.addedMegabytes);
        worst.decoded = cost.decoded;
    }
    sample.Label(std::string(c.label) + (worst.decoded ? ": decoded" : ": refused"));
    sample.Figure("file_KB", file->size() / 1000.0);
    sample.Figure("cpu_ms", worst.seconds * 1e3, bench::Keep::Largest);
    sample.Figure("added_MB", worst.addedMegabytes, bench::Keep::Largest);
    sample.Figure("of_1s", worst.seconds / kSecondsLimit, bench::Keep::Largest);
    sample.Figure("of_64MB", worst.addedMegabytes / kMegabytesLimit, bench::Keep::Largest);
}

} // namespace

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        std::optional<ByteVector> file;
        Cost idle;
        bench::RunMicro(
            run, "HostilePicture/" + std::to_string(i),
            [&](bench::Sample& sample) { HostilePicture(sample, kCases[i], file, idle); },
            {.operations = 1, .samples = 3});
    }
    return run.failed ? 1 : 0;
}
