#include "platform/png_file.h"

#include "platform/files.h"
#include "platform/imaging/picture.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Where libpng's complaint goes instead of standard error: the message, or the system's reason
// when the file could not be written. Plain bytes, filled just before libpng jumps out.
struct PngTrouble {
    char message[128] = "";
    int error = 0;
};

[[noreturn]] void StopOnError(png_structp png, png_const_charp message) {
    auto* trouble = static_cast<PngTrouble*>(png_get_error_ptr(png));
    std::snprintf(trouble->message, sizeof trouble->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::FILE*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, out) != length) {
        static_cast<PngTrouble*>(png_get_error_ptr(png))->error = errno ? errno : EIO;
        png_error(png, "cannot write");
    }
}

void FlushBytes(png_structp png) {
    std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png)));
}

// Kept apart so that nothing it changes lives across libpng's longjmp. Every row is tried with
// each filter and the one that compresses best kept, at zlib's fastest level: for rendered
// frames this is both quick and small, where one fixed filter is much larger on some frames.
// (libpng's simplified writer offers only its default, several times slower, or no filter at
// all, several times larger on shaded frames.)
bool EncodePng(std::FILE* out, int width, int height, int channels, const std::uint8_t* top,
               std::ptrdiff_t stride, PngTrouble& trouble) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, StopOnError, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, WriteBytes, FlushBytes);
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
    auto encode = [&](std::FILE* out, std::string& why) {
        PngTrouble trouble;
        if (EncodePng(out, width, height, channels, top, stride, trouble))
            return true;
        if (trouble.error != 0)
            why = std::strerror(trouble.error);
        else
            why = std::string("the picture could not be encoded (") +
                  (trouble.message[0] ? trouble.message : "out of memory") + ")";
        return false;
    };
    std::string why;
    if (WriteFileSafely(file, encode, why))
        return true;
    error = "cannot write " + EscapeControls(file.string()) + ": " + why;
    return false;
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
