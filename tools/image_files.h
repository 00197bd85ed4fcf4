// Encoders for the generated pictures: 24-bit uncompressed BMP, JPEG (libjpeg) and PNG (libpng),
// all into memory. Errors end the generator with a message: it is a build step.
#pragma once

#include "canvas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace gen {

using Bytes = std::vector<std::uint8_t>;

// Ends the process with status 1, so the encoders below can call it halfway through without
// cleaning up or returning a value.
[[noreturn]] inline void Fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "make_storage_card: %s%s\n", what, detail);
    std::exit(1);
}

// Takes the lowest byte first, as BMP headers need: 54 in four bytes becomes 36 00 00 00 in hex.
inline void PutLe(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Rows bottom-up, blue-green-red, no row padding: the width must be a multiple of 4.
inline Bytes EncodeBmp24(const Canvas& canvas) {
    // BMP rows start on 4-byte boundaries. At 3 bytes a pixel, 128 pixels fill 384 bytes exactly,
    // while 130 would fill 390 and need 2 filler bytes.
    if (canvas.width % 4 != 0)
        Fail("BMP width must be a multiple of 4");
    auto pixelBytes = static_cast<std::uint32_t>(canvas.width * canvas.height * 3);
    Bytes out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header; a 128 x 128 picture gives 49152
    // + 54 = 49206.
    PutLe(out, 54 + pixelBytes, 4); // bfSize
    PutLe(out, 0, 4);               // reserved
    PutLe(out, 54, 4);              // bfOffBits
    PutLe(out, 40, 4);              // biSize
    PutLe(out, static_cast<std::uint32_t>(canvas.width), 4);
    // A positive height declares the rows bottom-up, so the pixel loop has to start from the last
    // row.
    PutLe(out, static_cast<std::uint32_t>(canvas.height), 4);
    PutLe(out, 1, 2);  // planes
    PutLe(out, 24, 2); // bits per pixel
    PutLe(out, 0, 4);  // BI_RGB
    PutLe(out, pixelBytes, 4);
    // The unit is pixels per metre: 72 / 0.0254 is about 2835.
    PutLe(out, 2835, 4); // 72 dpi
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = canvas.height - 1; y >= 0; --y)
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb& p = canvas.At(x, y);
            out.push_back(ToByte(p.b));
            out.push_back(ToByte(p.g));
            out.push_back(ToByte(p.r));
        }
    return out;
}

struct JpegOptions {
    int quality = 85;
    bool progressive = false;
};

inline Bytes EncodeJpeg(const Canvas& canvas, JpegOptions options = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which already reports its own errors through this handler.
    info.err = jpeg_std_error(&errors); // its error exit prints and ends the process
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and enlarges it as the output
    // grows; the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(canvas.width);
    info.image_height = static_cast<JDIMENSION>(canvas.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that comes first; quality and progression come after, or the
    // defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes rgb = ToRgb8(canvas);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * canvas.width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and stores the final buffer and size, so the copy must come
    // after it.
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer.
    std::free(buffer);
    return out;
}

namespace detail {
// libpng hands over the file in pieces; the io pointer is EncodePng's `out`, set by
// png_set_write_fn.
inline void PngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Given a null flush function, libpng would use its default, which treats the io pointer as a
// FILE.
inline void PngFlush(png_structp) {}
// libpng requires that an error handler not return; exiting here spares EncodePng a setjmp.
[[noreturn]] inline void PngError(png_structp, png_const_charp message) {
    Fail("PNG encoding failed: ", message);
}
} // namespace detail

// RGB, or RGBA when `alpha` holds one byte per pixel.
inline Bytes EncodePng(const Canvas& canvas, const Bytes* alpha = nullptr) {
    Bytes out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::PngError, nullptr);
    if (!png)
        Fail("PNG encoder unavailable");
    png_infop info = png_create_info_struct(png);
    if (!info)
        Fail("PNG encoder unavailable");
    png_set_write_fn(png, &out, detail::PngAppend, detail::PngFlush);
    int channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width),
                 static_cast<png_uint_32>(canvas.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row is reused for the whole picture, since libpng is done with it when png_write_row
    // returns.
    Bytes row(static_cast<std::size_t>(canvas.width) * channels);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb& p = canvas.At(x, y);
            std::uint8_t* d = &row[static_cast<std::size_t>(x) * channels];
            d[0] = ToByte(p.r);
            d[1] = ToByte(p.g);
            d[2] = ToByte(p.b);
            if (alpha)
                d[3] = (*alpha)[static_cast<std::size_t>(y) * canvas.width + x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace gen
