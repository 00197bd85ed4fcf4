#include "platform/png_file.h"

#include "platform/files.h"
#include "platform/imaging/image_deflate.h"
#include "platform/imaging/picture.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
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
    // libdeflate_crc32 answers a null buffer with its starting value, not the CRC so far.
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    PutBigEndian(tail, crc);
    return std::fwrite(head, 1, 8, out) == 8 &&
           (size == 0 || std::fwrite(data, 1, size, out) == size) &&
           std::fwrite(tail, 1, 4, out) == 4;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// For rows beyond what the coder of image_deflate.h takes: libdeflate at level 2. Empty `packed`
// when memory ran out.
void DeflateByLibrary(std::span<const std::uint8_t> rows, std::vector<std::uint8_t>& packed) {
    packed.clear();
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(2));
    if (!compressor)
        return;
    try {
        packed.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    packed.resize(libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                           packed.data(), packed.size()));
}

// A chunk's data is less than 2 GB.
constexpr std::size_t kMaxChunk = 1u << 30;

// Each row is Sub-filtered (every byte less the same byte of the pixel to its left) and the whole
// picture compressed by platform/imaging/image_deflate.h, a greedy coder made for such rows.
// Measured on the busiest particle frames (bench/bench_capture): the writer takes 0.6 of the time
// it took with libdeflate at level 2 (which it still uses for pictures beyond the coder's range),
// the compression alone under half; files 1.065 times as large (0.89 for a shaded triangle, 1.02
// over the reference frames), and smaller than libpng's at zlib's level 1. Up filters are larger
// on particles; libdeflate's level 1 is slower than 2 on flat frames.
// False with `why` empty when the stream could not be written.
bool EncodePng(std::FILE* out, int width, int height, int channels, const std::uint8_t* top,
               std::ptrdiff_t stride, std::string& why) {
    // The rows are read as 3 or 4 bytes a pixel, nothing else.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        why = "the picture could not be encoded (" + std::to_string(width) + " x " +
              std::to_string(height) + " pixels of " + std::to_string(channels) + " bytes)";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    const std::size_t filteredBytes = rowBytes * static_cast<std::size_t>(height);
    // Every byte is written below; zeroing it first would cost a tenth of the compression.
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filteredBytes]);
    if (!filtered) {
        why = "not enough memory to encode the picture";
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = top + y * stride;
        std::uint8_t* row = &filtered[static_cast<std::size_t>(y) * rowBytes];
        *row++ = 1; // Sub
        std::copy_n(in, 3, row);
        if (channels == 3) {
            // A plain loop the compiler turns into vector code.
            for (std::size_t i = 3; i < rowBytes - 1; ++i)
                row[i] = static_cast<std::uint8_t>(in[i] - in[i - 3]);
            continue;
        }
        // Four bytes at once, each less its own without a borrow from the next: the high bits
        // are set on one side and cleared on the other, then put right. The fourth byte lands
        // on the next pixel's first, which is written after it; the last pixel goes alone.
        std::uint32_t left;
        std::memcpy(&left, in, 4);
        int x = 1;
        for (; x < width - 1; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, in + 4 * x, 4);
            const std::uint32_t difference =
                ((pixel | 0x80808080u) - (left & 0x7F7F7F7Fu)) ^ ((pixel ^ ~left) & 0x80808080u);
            std::memcpy(row + 3 * x, &difference, 4);
            left = pixel;
        }
        for (int k = 0; x < width && k < 3; ++k)
            row[3 * x + k] = static_cast<std::uint8_t>(in[4 * x + k] - in[4 * x - 4 + k]);
    }
    const std::span<const std::uint8_t> rows(filtered.get(), filteredBytes);
    std::vector<std::uint8_t> packed;
    if (!imaging::DeflateRows(rows, rowBytes, packed))
        DeflateByLibrary(rows, packed);
    if (packed.empty()) {
        why = "not enough memory to encode the picture";
        return false;
    }
    const std::size_t size = packed.size();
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
                std::string* why, PngOrigin origin, std::uint64_t mostPixels) {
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
                imaging::DecodePng(bytes, picture, reason, origin != PngOrigin::Outside,
                                   origin == PngOrigin::AsLargeAs ? mostPixels : 0);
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
