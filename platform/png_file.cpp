#include "platform/png_file.h"

#include "platform/files.h"
#include "platform/imaging/picture.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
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

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// One chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(std::FILE* out, const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8], tail[4];
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    PutBigEndian(tail, libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), data, size));
    return std::fwrite(head, 1, 8, out) == 8 &&
           (size == 0 || std::fwrite(data, 1, size, out) == size) &&
           std::fwrite(tail, 1, 4, out) == 4;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A chunk's data is less than 2 GB.
constexpr std::size_t kMaxChunk = 1u << 30;

// Each row is Sub-filtered (every byte less the same byte of the pixel to its left) and the whole
// picture compressed at once by libdeflate at level 2. Measured on every reference frame and on
// the busiest particle frames (bench/bench_capture): under half the time of libpng trying each
// filter on each row at zlib's fastest level, and no file more than 1.08 times as large (most
// are smaller).
// libdeflate's level 1 is slower than 2 on mostly flat frames; Up is larger on particles.
// False with `why` empty when the stream could not be written.
bool EncodePng(std::FILE* out, int width, int height, int channels, const std::uint8_t* top,
               std::ptrdiff_t stride, std::string& why) {
    if (width <= 0 || height <= 0) {
        why = "the picture could not be encoded (" + std::to_string(width) + " x " +
              std::to_string(height) + " pixels)";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(2));
    std::vector<std::uint8_t> filtered, packed, colours;
    try {
        filtered.resize(rowBytes * static_cast<std::size_t>(height));
        colours.resize(rowBytes - 1);
        if (compressor)
            packed.resize(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    } catch (const std::bad_alloc&) {
        compressor.reset();
    } catch (const std::length_error&) {
        compressor.reset();
    }
    if (!compressor) {
        why = "not enough memory to encode the picture";
        return false;
    }
    // The row's colours first, then each byte less the one a pixel before it: two plain loops
    // that the compiler turns into vector code, where one loop carrying the left pixel is not.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = top + y * stride;
        std::uint8_t* row = &filtered[static_cast<std::size_t>(y) * rowBytes];
        *row++ = 1; // Sub
        const std::size_t bytes = rowBytes - 1;
        const std::uint8_t* rgb = in;
        if (channels != 3) {
            for (std::size_t x = 0, i = 0; i < bytes; ++x, i += 3) {
                colours[i] = in[x * channels];
                colours[i + 1] = in[x * channels + 1];
                colours[i + 2] = in[x * channels + 2];
            }
            rgb = colours.data();
        }
        for (std::size_t i = 0; i < 3 && i < bytes; ++i)
            row[i] = rgb[i];
        for (std::size_t i = 3; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(rgb[i] - rgb[i - 3]);
    }
    std::size_t size = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                packed.data(), packed.size());
    if (size == 0) {
        why = "the picture could not be encoded";
        return false;
    }
    std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0}; // 8-bit RGB
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header + 4, static_cast<std::uint32_t>(height));
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool written =
        std::fwrite(kSignature, 1, 8, out) == 8 && WriteChunk(out, "IHDR", header, sizeof header);
    for (std::size_t at = 0; written && at < size; at += kMaxChunk)
        written = WriteChunk(out, "IDAT", packed.data() + at, std::min(kMaxChunk, size - at));
    return written && WriteChunk(out, "IEND", nullptr, 0);
}

} // namespace

bool WritePng(const fs::path& file, int width, int height, int channels, const std::uint8_t* top,
              std::ptrdiff_t stride, std::string& error) {
    auto encode = [&](std::FILE* out, std::string& why) {
        return EncodePng(out, width, height, channels, top, stride, why);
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
