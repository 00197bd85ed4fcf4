// Small encoders for test pictures: JPEG and PNG through the real libraries, BMP written by hand
// so that every layout the reader claims to handle can be produced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace test {

using ByteVector = std::vector<std::uint8_t>;

// 8-bit RGBA, top row first.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    ByteVector rgba;
    const std::uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

struct Colour {
    std::uint8_t r, g, b, a = 255;
};

// Four quadrants: top-left, top-right, bottom-left, bottom-right.
RgbaPicture Quadrants(int width, int height, const Colour (&colours)[4]);
// The usual four: red, green, blue, white.
RgbaPicture Quadrants(int width, int height);

struct JpegOptions {
    int quality = 92;
    bool progressive = false;
    bool grey = false; // one component, from the red channel
    bool cmyk = false; // four components, Adobe-style inverted CMYK
    // With grey: progressive in this many scans (at most 128), the DC coefficient and then each
    // AC coefficient in a scan of its own, each refined in a later one.
    int scans = 0;
};
ByteVector EncodeJpeg(const RgbaPicture& picture, const JpegOptions& options = {});

struct PngOptions {
    int colourType = 2; // PNG_COLOR_TYPE_*: 0 grey (from red), 2 RGB, 3 palette, 4 GA, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
};
ByteVector EncodePng(const RgbaPicture& picture, const PngOptions& options = {});

// A PNG of 8-bit RGB pixels whose image data is given as it is inflated: `rows` (each row its
// filter byte and pixels, in pass order when interlaced; more or fewer bytes than the picture
// takes, for damaged files) and then `zerosAfter` zero bytes, deflated at the highest level and
// cut into IDAT chunks of at most chunkBytes. A few hundred kilobytes can so inflate to
// gigabytes.
struct PngImageData {
    int width = 1;
    int height = 1;
    bool interlaced = false;
    ByteVector rows;
    std::uint64_t zerosAfter = 0;
    std::size_t chunkBytes = 1 << 16;
};
ByteVector PngFromImageData(const PngImageData& data);

struct BmpOptions {
    int bitCount = 24;          // 1, 4, 8 (palette), 16, 24, 32
    int compression = 0;        // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4, 3 BI_BITFIELDS
    bool topDown = false;       // negative height
    bool coreHeader = false;    // the 12-byte header with 3-byte palette entries
    bool infoWithMasks = false; // with BI_BITFIELDS: a 56-byte header holding the masks
};
// 16-bit BI_BITFIELDS uses 5-6-5 masks; 32-bit BI_BITFIELDS uses 0x00FF0000... in the order
// blue-green-red swapped, so a reader that ignores the masks gets the colours wrong.
ByteVector EncodeBmp(const RgbaPicture& picture, const BmpOptions& options = {});

// A BMP with a 40-byte header around pixel data given as it is, for hand-made and damaged
// fixtures; the fields are written as given, true or not.
struct BmpFields {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitCount = 8;
    int compression = 0;
    std::vector<Colour> palette = {};
    std::int64_t colourCount = -1; // the header's biClrUsed; -1: the palette's size
};
ByteVector BmpFile(const BmpFields& fields, const ByteVector& pixelData);

void WriteFile(const std::filesystem::path& file, const ByteVector& bytes);

} // namespace test
