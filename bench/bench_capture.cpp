// Saving presented frames, as --capture does. First the user's command as a process: the
// start-up demo's 500 frames off screen with the virtual clock, each saved, beside the same run
// without capture. Goal: at most twice its CPU time (the software rasteriser already keeps both
// cores busy, so the encoding beside the next frame's drawing is paid for in full); wall time is
// shown too. Then the writer alone on two frames rendered by the program (the start-up demo's
// frame 250 and Demo03's shaded triangle), GL's bottom-up RGBA rows written as an RGB PNG file
// beside its final name and renamed, beside the first encoder (libpng trying every filter on
// each row at zlib's level 1, into memory): the speed gained and the sizes, at most 1.3 times
// the old ones. Beside both, the compressor the writer had before its own (the same Sub-filtered
// rows through libdeflate at level 2, into memory).
//   bench_capture [--pairs N] [--filter TEXT] [--samples N]
#include "demos/capture.h"
#include "demos/frame_name.h"
#include "platform/memory.h"
#include "platform/png_file.h"
#include "platform/temp_folder.h"

#include "bench_support.h"
#include "micro_bench.h"
#include "process_bench.h"

#include <libdeflate.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // bottom row first, as glReadPixels gives it
};

TempFolder g_folder;
Frame g_frames[2];
const char* const kFrameNames[2] = {"start-up demo, frame 250", "Demo03"};

bool LoadFrames() {
    const char* runs[2][2] = {{"32", "250"}, {"3", "0"}};
    for (int i = 0; i < 2; ++i) {
        if (bench::RunChild({QUILLORY_BINARY, "--headless", "--no-sleep", "--demo", runs[i][0],
                             "--capture", g_folder.path().string(), "--capture-frames", runs[i][1]})
                .cpuSeconds < 0)
            return false;
        std::string name = FrameFileName(std::atoi(runs[i][0]), std::atoi(runs[i][1]));
        std::vector<std::uint8_t> rgb;
        Frame& frame = g_frames[i];
        if (!ReadPngRgb(g_folder.path() / name, frame.width, frame.height, rgb))
            return false;
        frame.rgba.resize(rgb.size() / 3 * 4);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                std::memcpy(
                    &frame.rgba[(static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) *
                                4],
                    &rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3], 3);
    }
    return true;
}

// The floor starts from the rows as a PNG holds them, made outside the timing.
std::vector<std::uint8_t> TopDownRgb(const Frame& frame) {
    std::vector<std::uint8_t> rgb(frame.rgba.size() / 4 * 3);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            std::memcpy(
                &rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3],
                &frame.rgba[(static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4],
                3);
    return rgb;
}

void AppendToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// The encoder the writer had before, rows already in place, no file.
std::size_t BareEncode(const std::vector<std::uint8_t>& rgb, int width, int height,
                       std::vector<std::uint8_t>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &out, AppendToMemory, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

// The rows Sub-filtered and compressed by libdeflate at level 2, as the writer did before; the
// size of the file it made (the zlib stream and 57 bytes of PNG signature and chunks).
std::size_t LibraryEncode(const std::vector<std::uint8_t>& rgb, int width, int height,
                          std::vector<std::uint8_t>& filtered, std::vector<std::uint8_t>& out) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    filtered.resize(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = &rgb[static_cast<std::size_t>(y) * width * 3];
        std::uint8_t* row = &filtered[static_cast<std::size_t>(y) * rowBytes];
        *row++ = 1;
        for (std::size_t i = 0; i < 3; ++i)
            row[i] = in[i];
        for (std::size_t i = 3; i < rowBytes - 1; ++i)
            row[i] = static_cast<std::uint8_t>(in[i] - in[i - 3]);
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(2);
    out.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    std::size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                                out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return size + 57;
}

double CpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The writer, the old encoder and the library's compressor turn about on the same frame; the
// medians of their CPU times and their sizes are compared.
void WriterBesideOldEncoder(bench::Sample& sample, int index) {
    const Frame& frame = g_frames[index];
    sample.Label(kFrameNames[index]);
    std::vector<std::uint8_t> rgb = TopDownRgb(frame), encoded, filtered, compressed;
    std::vector<double> captures, floors, libraries;
    std::size_t librarySize = 0;
    fs::path file = g_folder.path() / "frame.png";
    while (sample.Next()) {
        double start = CpuNow();
        std::string error;
        std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(frame.width) * 4;
        if (!WritePng(file, frame.width, frame.height, 4,
                      frame.rgba.data() + (frame.height - 1) * stride, -stride, error)) {
            sample.Fail(error);
            break;
        }
        double middle = CpuNow();
        BareEncode(rgb, frame.width, frame.height, encoded);
        double end = CpuNow();
        librarySize = LibraryEncode(rgb, frame.width, frame.height, filtered, compressed);
        double last = CpuNow();
        captures.push_back(middle - start);
        floors.push_back(end - middle);
        libraries.push_back(last - end);
        sample.SetOperationTime(middle - start);
    }
    double capture = bench::Median(captures), floor = bench::Median(floors),
           library = bench::Median(libraries);
    double size = static_cast<double>(fs::file_size(file));
    sample.Figure("writer_ms", capture * 1e3);
    sample.Figure("old_ms", floor * 1e3);
    sample.Figure("time_ratio", floor > 0 ? capture / floor : 0);
    sample.Figure("file_KB", size / 1024);
    sample.Figure("old_KB", static_cast<double>(encoded.size()) / 1024);
    sample.Figure("size_ratio", size / static_cast<double>(encoded.size()));
    sample.Figure("lib_ms", library * 1e3);
    sample.Figure("lib_time_ratio", library > 0 ? capture / library : 0);
    sample.Figure("lib_KB", static_cast<double>(librarySize) / 1024);
    sample.Figure("lib_size_ratio", size / static_cast<double>(librarySize));
}

} // namespace

// The whole run with and without capture, each a process.
bool CaptureRunBesidePlainRun(int pairs) {
    TempFolder folder;
    bench::Command plain{{QUILLORY_BINARY, "--headless", "--no-sleep", "--demo", "32"}};
    bench::Command capture = plain;
    capture.args.insert(capture.args.end(), {"--capture", folder.path().string()});
    return bench::PrintComparison("--demo 32 --capture, 500 frames, beside the run without capture",
                                  bench::Compare(capture, plain, pairs), 2.0, bench::By::Cpu);
}

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv, {"--pairs"});
    int pairs = bench::Pairs(argc, argv);
    // The writer's memory as the program keeps it.
    KeepFreedMemoryForReuse();
    bool met = !bench::Wanted(run, "CaptureRunBesidePlainRun") || CaptureRunBesidePlainRun(pairs);
    const std::string writerCases[2] = {"WriterBesideOldEncoder/0", "WriterBesideOldEncoder/1"};
    if (bench::Wanted(run, writerCases[0]) || bench::Wanted(run, writerCases[1])) {
        if (!LoadFrames()) {
            std::fprintf(stderr, "cannot render the frames to measure\n");
            return 1;
        }
        // A run a sample: the figures are the medians of the runs.
        for (int index : {0, 1})
            bench::RunMicro(
                run, writerCases[index],
                [index](bench::Sample& sample) { WriterBesideOldEncoder(sample, index); },
                {.operations = 1, .samples = 25});
    }
    return met && !run.failed ? 0 : 1;
}
