#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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
} // namespace

// Kept apart so that nothing it changes lives across libpng's longjmp.
static bool EncodePng(std::FILE* out, int width, int height, const std::uint8_t* rgb,
                      int compression) {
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
    png_set_compression_level(png, compression);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePngRgb(const fs::path& file, int width, int height, const std::uint8_t* rgb,
                 std::string& error, int compression) {
    fs::path partial = file;
    partial += ".partial";
    FilePtr out(std::fopen(partial.c_str(), "wb"));
    if (!out) {
        error = "cannot write " + partial.string() + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = EncodePng(out.get(), width, height, rgb, compression);
    ok = std::fflush(out.get()) == 0 && !std::ferror(out.get()) && ok;
    int writeErrno = errno;
    out.reset();
    if (!ok) {
        error =
            "cannot write " + file.string() + ": " + std::strerror(writeErrno ? writeErrno : EIO);
        std::remove(partial.c_str());
        return false;
    }
    std::error_code renameError;
    fs::rename(partial, file, renameError);
    if (renameError) {
        error = "cannot write " + file.string() + ": " + renameError.message();
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool ReadPngRgb(const fs::path& file, int& width, int& height, std::vector<std::uint8_t>& rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
