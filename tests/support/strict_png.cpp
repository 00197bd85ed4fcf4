#include "support/strict_png.h"
#include "support/test_support.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace test {

std::string PngcheckFaults(const std::filesystem::path& file) {
    if (!InPath("pngcheck"))
        return "pngcheck is not installed (tools/install-deps.sh installs it)";
    RunResult check = Run({"pngcheck", file.string()});
    if (check.status == 0 && check.out.rfind("OK: ", 0) == 0)
        return "";
    return "pngcheck: " + check.out + check.err;
}

namespace {

struct Reading {
    std::string faults;
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
};

void OnError(png_structp png, png_const_charp message) {
    static_cast<Reading*>(png_get_error_ptr(png))->faults += std::string(message) + "; ";
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    static_cast<Reading*>(png_get_error_ptr(png))->faults += std::string(message) + "; ";
}

// Kept apart from its caller so that nothing of the caller's is live across the jump.
bool ReadThrough(png_structp png, png_infop info, png_infop end, Reading& reading) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Critical chunks fail on a bad checksum by default; ancillary ones would only be dropped.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    reading.pixels.resize(rowBytes * height);
    reading.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        reading.rows[y] = &reading.pixels[y * rowBytes];
    png_read_image(png, reading.rows.data());
    png_read_end(png, end);
    return true;
}

} // namespace

std::string LibpngFaults(const std::filesystem::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return "libpng: cannot open " + file.string();
    Reading reading;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    png_init_io(png, in);
    if (ReadThrough(png, info, end, reading) && std::fgetc(in) != EOF)
        reading.faults += "bytes after IEND; ";
    png_destroy_read_struct(&png, &info, &end);
    std::fclose(in);
    return reading.faults.empty() ? "" : "libpng: " + reading.faults;
}

std::string StrictPngFaults(const std::filesystem::path& file) {
    std::string faults = PngcheckFaults(file);
    const std::string libpng = LibpngFaults(file);
    if (!faults.empty() && !libpng.empty())
        faults += "\n";
    return faults + libpng;
}

} // namespace test
