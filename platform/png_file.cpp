#include "platform/png_file.h"

#include "platform/files.h"
#include "platform/imaging/picture.h"

#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The partial file being written, for the signal handler to remove: a capture cut short by
// Ctrl-C or a polite kill leaves nothing half-written behind. A fixed buffer, as the handler may
// only read memory and call unlink.
char g_partialPath[4096];
volatile std::sig_atomic_t g_partialExists = 0;

void RemovePartialAndDie(int signalNumber) {
    if (g_partialExists)
        unlink(g_partialPath);
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Once, for the signals that end the program by default; a signal the program was told to
// ignore, or that someone else handles, is left alone.
void WatchEndingSignals() {
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction handler {};
        handler.sa_handler = RemovePartialAndDie;
        sigemptyset(&handler.sa_mask);
        sigaction(signalNumber, &handler, nullptr);
    }
}

// Kept apart so that nothing it changes lives across libpng's longjmp. Every row is tried with
// each filter and the one that compresses best kept, at zlib's fastest level: for rendered
// frames this is both quick and small, where one fixed filter is much larger on some frames.
// (libpng's simplified writer offers only its default, several times slower, or no filter at
// all, several times larger on shaded frames.)
bool EncodePng(std::FILE* out, int width, int height, int channels, const std::uint8_t* top,
               std::ptrdiff_t stride) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    // Fewer, larger pixel chunks: fewer checksums and writes.
    png_set_compression_buffer_size(png, 1 << 17);
    png_write_info(png, info);
    if (channels == 4)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
        png_write_row(png, top + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const fs::path& file, int width, int height, int channels, const std::uint8_t* top,
              std::ptrdiff_t stride, std::string& error) {
    fs::path partial = file;
    partial += ".partial";
    if (partial.native().size() >= sizeof g_partialPath) {
        error = "cannot write " + file.string() + ": path too long";
        return false;
    }
    WatchEndingSignals();
    std::memcpy(g_partialPath, partial.c_str(), partial.native().size() + 1);
    g_partialExists = 1;
    FilePtr out(std::fopen(partial.c_str(), "wb"));
    if (!out) {
        g_partialExists = 0;
        error = "cannot write " + partial.string() + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 17);
    errno = 0;
    bool ok = EncodePng(out.get(), width, height, channels, top, stride);
    ok = std::fflush(out.get()) == 0 && !std::ferror(out.get()) && ok;
    int writeErrno = errno;
    out.reset();
    std::error_code renameError;
    if (ok)
        fs::rename(partial, file, renameError);
    if (!ok || renameError) {
        std::remove(partial.c_str());
        g_partialExists = 0;
        error = "cannot write " + file.string() + ": " +
                (ok ? renameError.message() : std::strerror(writeErrno ? writeErrno : EIO));
        return false;
    }
    g_partialExists = 0;
    return true;
}

bool ReadPngRgb(const fs::path& file, int& width, int& height, std::vector<std::uint8_t>& rgb,
                std::string* why) {
    std::string reason;
    imaging::RgbPicture picture;
    FilePtr in(OpenHostFileForReading(file, &reason));
    struct stat status {};
    if (in && fstat(fileno(in.get()), &status) == 0) {
        auto size = static_cast<std::uint64_t>(status.st_size);
        if (size > imaging::kMaxPictureFileBytes) {
            reason = std::to_string(size) + " bytes, too many for a picture";
        } else {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size())
                reason = "cannot be read";
            else
                imaging::DecodePng(bytes, picture, reason);
        }
    }
    if (picture.width == 0) {
        if (why)
            *why = reason.empty() ? "cannot be read" : reason;
        return false;
    }
    width = picture.width;
    height = picture.height;
    rgb = std::move(picture.rgb);
    return true;
}
