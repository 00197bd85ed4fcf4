// Bitmap files for the loader's tests: a well-formed 24-bit picture, with each header field open
// to being made wrong.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

// Nothing ties the fields together: width and height can promise more than pixels holds, and Bytes
// writes the mismatch as it stands.
struct BitmapFile {
    std::int32_t width = 4;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    // 14 bytes of file header plus 40 of info header. Changing it alters the field alone, as Bytes
    // still puts the pixels straight after the headers.
    std::uint32_t pixelOffset = 54;
    std::int64_t sizeImage = -1; // -1: the size of `pixels`
    std::string type = "BM";
    std::vector<std::uint8_t> pixels; // as stored: blue, green, red, rows bottom-up

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out(type.begin(), type.end());
        // Lowest byte first, as bitmap files store numbers: put(54, 4) appends 36 00 00 00.
        auto put = [&out](std::uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto size = static_cast<std::uint32_t>(sizeImage < 0 ? pixels.size() : sizeImage);
        // Counts what is really written, whatever pixelOffset and sizeImage claim; 54 includes two
        // bytes for type.
        put(54 + pixels.size(), 4);
        put(0, 4);
        put(pixelOffset, 4);
        put(40, 4);
        // A negative size keeps its two's complement bits: -1 goes out as FF FF FF FF.
        put(static_cast<std::uint32_t>(width), 4);
        put(static_cast<std::uint32_t>(height), 4);
        put(1, 2);
        put(bitCount, 2);
        put(compression, 4);
        put(size, 4);
        put(2835, 4);
        put(2835, 4);
        put(0, 4);
        put(0, 4);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    // One colour everywhere, rows padded to 4 bytes.
    static BitmapFile Plain(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        BitmapFile file;
        file.width = width;
        file.height = height;
        // Rounds up to a multiple of 4: width 3 needs 9 bytes a row and gets 12.
        std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                file.pixels.insert(file.pixels.end(), {b, g, r});
            file.pixels.resize(stride * (y + 1), 0);
        }
        return file;
    }
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace test
