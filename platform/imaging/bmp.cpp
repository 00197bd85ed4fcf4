// BMP, read by hand: 1, 4 and 8 bits with a palette, 16, 24 and 32 bits, BI_RGB, BI_BITFIELDS,
// BI_RLE8 and BI_RLE4, bottom-up and top-down. Every size in the header is checked against the
// bytes actually there before a pixel is read. Alpha, where a file has any, is ignored: plain
// 32-bit files often leave that byte as garbage.
#include "platform/imaging/picture.h"

#include <bit>
#include <new>

namespace imaging {
namespace {

// ParseBmp turns the headers into a BmpLayout, and the decoders then read pixels through that
// layout without checking the headers again. ReadBmpInfo stops after parsing, while DecodeBmp also
// checks the decode budget, allocates a black picture and hands it to DecodeRle for the two
// run-length compressions or to DecodeRows for the rest. Both decoders write red, green, blue
// bytes with the top row first, whatever order the file uses. A failed step returns false and
// leaves its reason in `why`.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

struct BmpLayout {
    // Width and height are 64-bit so that negating the lowest 32-bit height, or multiplying the
    // two, cannot overflow.
    std::int64_t width = 0;
    std::int64_t height = 0; // always positive; topDown says which row comes first
    bool topDown = false;
    unsigned bitCount = 0;
    std::uint32_t compression = BI_RGB;
    // Red, green, blue. Set only for 16 and 32 bits, the depths DecodeRows passes through Channel.
    std::uint32_t masks[3] = {};
    // Counted from the start of the file, not from the end of the headers.
    std::uint32_t pixelOffset = 0;
    std::uint8_t palette[256][3] = {}; // red, green, blue
    unsigned paletteCount = 0;
};

// Little-endian, with no range check of its own: the caller must know that at + 1 is inside the
// file. Get32 likewise needs at + 3.
std::uint16_t Get16(Bytes bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Get32(Bytes bytes, std::size_t at) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
           (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
}

bool ParseBmp(Bytes bytes, BmpLayout& layout, std::string& why) {
    // 18 bytes cover the two fields read next, the pixel offset at 10 and the header size at 14.
    if (bytes.size() < kFileHeaderSize + 4)
        return Fail(why, "BMP file too short for its header");
    layout.pixelOffset = Get32(bytes, 10);
    std::uint32_t headerSize = Get32(bytes, kFileHeaderSize);
    bool core = headerSize == kCoreHeaderSize;
    // 40 (INFO), 52 and 56 (INFO with masks inside), 108 (V4), 124 (V5). The 64-byte OS/2
    // header numbers its compressions differently and is not read.
    if (!core && headerSize != kInfoHeaderSize && headerSize != 52 && headerSize != 56 &&
        headerSize != 108 && headerSize != 124)
        return Fail(why, "unsupported BMP header");
    // Header sizes are now known to be at least 12, or at least 40 when not core, so this one
    // check covers the fixed-position reads below, up to the palette count at byte 46.
    if (bytes.size() < kFileHeaderSize + headerSize)
        return Fail(why, "BMP file too short for its header");
    // Masks follow a plain INFO header; the longer headers carry them at the same place.
    bool bitfields = !core && Get32(bytes, kFileHeaderSize + 16) == BI_BITFIELDS;
    // Where the palette starts: 26 for a core header, 54 for a plain INFO header, 66 when three
    // masks follow it. Longer headers already count their masks in headerSize.
    std::size_t headerEnd =
        kFileHeaderSize + headerSize + (bitfields && headerSize == kInfoHeaderSize ? 12 : 0);
    if (bytes.size() < headerEnd)
        return Fail(why, "BMP file too short for its header");

    std::int64_t height;
    if (core) {
        layout.width = Get16(bytes, 18);
        height = Get16(bytes, 20);
        layout.bitCount = Get16(bytes, 24);
    } else {
        layout.width = static_cast<std::int32_t>(Get32(bytes, 18));
        height = static_cast<std::int32_t>(Get32(bytes, 22));
        layout.bitCount = Get16(bytes, 28);
        layout.compression = Get32(bytes, 30);
    }
    // A negative height marks a top-down file: -200 becomes 200 rows with topDown set. A core
    // header's height is unsigned 16-bit, so those files are always bottom-up.
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    if (layout.width <= 0 || layout.height == 0)
        return Fail(why, "BMP width or height is zero or negative");
    if (!CheckPictureSize(static_cast<std::uint64_t>(layout.width),
                          static_cast<std::uint64_t>(layout.height), why))
        return false;

    unsigned bits = layout.bitCount;
    bool known = false;
    switch (layout.compression) {
    case BI_RGB:
        known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        break;
    case BI_RLE8:
        // Run-length data must be bottom-up, because DecodeRle places its row 0 at the bottom
        // without looking at topDown.
        known = bits == 8 && !layout.topDown;
        break;
    case BI_RLE4:
        known = bits == 4 && !layout.topDown;
        break;
    case BI_BITFIELDS:
        known = bits == 16 || bits == 32;
        break;
    }
    if (!known)
        return Fail(why, "unsupported BMP bit depth or compression");

    if (bitfields) {
        for (int i = 0; i < 3; ++i)
            layout.masks[i] = Get32(bytes, kFileHeaderSize + kInfoHeaderSize + 4 * i);
    } else if (bits == 16) {
        // Without masks in the file, 16 bits means five bits a channel with the top bit unused.
        layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    } else if (bits == 32) {
        layout.masks[0] = 0xFF0000, layout.masks[1] = 0xFF00, layout.masks[2] = 0xFF;
    }

    if (bits <= 8) {
        std::uint32_t used = core ? 0 : Get32(bytes, kFileHeaderSize + 32);
        std::uint32_t most = 1u << bits;
        // Zero means a full palette, and a larger count is cut to what the depth can index: 300 at
        // 4 bits becomes 16. This also keeps the loop below inside the 256 entries of
        // layout.palette.
        layout.paletteCount = used == 0 || used > most ? most : used;
        std::size_t entrySize = core ? 3 : 4;
        // The subtraction cannot wrap, since headerEnd was checked against the file size above.
        if (bytes.size() - headerEnd < layout.paletteCount * entrySize)
            return Fail(why, "BMP palette runs past the end of the file");
        for (unsigned i = 0; i < layout.paletteCount; ++i) {
            const std::uint8_t* entry = bytes.data() + headerEnd + i * entrySize;
            // The file stores blue first, so the order is turned round here.
            layout.palette[i][0] = entry[2];
            layout.palette[i][1] = entry[1];
            layout.palette[i][2] = entry[0];
        }
    }

    if (layout.pixelOffset >= bytes.size())
        return Fail(why, "BMP pixel data lies past the end of the file");
    // Run-length data has no size that follows from width and height, so DecodeRle checks it as it
    // goes.
    if (layout.compression == BI_RGB || layout.compression == BI_BITFIELDS) {
        // The last row needs no padding after it.
        std::uint64_t rowBits = static_cast<std::uint64_t>(layout.width) * bits;
        // Rows are padded to 4 bytes. Three pixels at 24 bits are 72 bits, giving a stride of 12
        // but only 9 bytes of pixels, so two rows need 12 + 9 = 21 bytes.
        std::uint64_t stride = (rowBits + 31) / 32 * 4;
        std::uint64_t needed =
            stride * static_cast<std::uint64_t>(layout.height - 1) + (rowBits + 7) / 8;
        if (bytes.size() - layout.pixelOffset < needed)
            return Fail(why, "BMP pixel data is shorter than its header says");
    }
    return true;
}

// A channel under a mask, widened or narrowed to 8 bits.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    // The largest value the mask's bits can hold, 31 for five bits; never zero, as an empty mask
    // has already returned.
    std::uint64_t top = (std::uint64_t{1} << width) - 1;
    std::uint64_t v = (value & mask) >> shift;
    // Only a mask with gaps gets here: 5 has two bits, so top is 3, yet the masked value can be 5.
    if (v > top)
        v = top;
    // Adding half of top rounds to nearest. Under mask 0x7C00, 0x4000 gives v = 16, and (16 * 255
    // + 15) / 31 = 132; full scale gives exactly 255.
    return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
}

void PutIndex(const BmpLayout& layout, std::uint8_t* pixel, unsigned index) {
    if (index >= layout.paletteCount)
        return; // an index past the palette stays black
    pixel[0] = layout.palette[index][0];
    pixel[1] = layout.palette[index][1];
    pixel[2] = layout.palette[index][2];
}

void DecodeRows(Bytes bytes, const BmpLayout& layout, RgbPicture& picture) {
    std::size_t width = static_cast<std::size_t>(layout.width);
    // Must stay the same formula as in ParseBmp, whose length check is what keeps the reads below
    // in range.
    std::size_t stride = (width * layout.bitCount + 31) / 32 * 4;
    for (std::size_t row = 0; row < static_cast<std::size_t>(layout.height); ++row) {
        const std::uint8_t* in = bytes.data() + layout.pixelOffset + row * stride;
        std::size_t y = layout.topDown ? row : static_cast<std::size_t>(layout.height) - 1 - row;
        std::uint8_t* out = picture.rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            switch (layout.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                PutIndex(layout, out, (in[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                PutIndex(layout, out, (in[x / 2] >> (x % 2 ? 0 : 4)) & 15);
                break;
            case 8:
                PutIndex(layout, out, in[x]);
                break;
            case 24:
                out[0] = in[x * 3 + 2], out[1] = in[x * 3 + 1], out[2] = in[x * 3];
                break;
            // Only 16 and 32 bits reach this, as ParseBmp refuses other depths.
            default: {
                std::uint32_t value = layout.bitCount == 16
                                          ? std::uint32_t{in[x * 2]} | (in[x * 2 + 1] << 8)
                                          : Get32(bytes, layout.pixelOffset + row * stride + x * 4);
                for (int c = 0; c < 3; ++c)
                    out[c] = Channel(value, layout.masks[c]);
            }
            }
        }
    }
}

// Run-length data: runs, end of line, end of picture, jumps. Pixels never written stay black;
// running out of data before the end-of-picture mark means the file was cut short.
bool DecodeRle(Bytes bytes, const BmpLayout& layout, RgbPicture& picture, std::string& why) {
    bool four = layout.compression == BI_RLE4;
    std::size_t width = static_cast<std::size_t>(layout.width);
    std::size_t height = static_cast<std::size_t>(layout.height);
    std::size_t pos = layout.pixelOffset;
    std::size_t end = bytes.size();
    std::size_t x = 0, row = 0; // row 0 is the bottom one
    auto put = [&](unsigned index) {
        // Pixels outside the picture are dropped but x still advances, so an overlong run is
        // clipped at the right edge instead of spilling into the next row.
        if (x < width && row < height)
            PutIndex(layout, picture.rgb.data() + ((height - 1 - row) * width + x) * 3, index);
        ++x;
    };
    while (row < height) {
        // pos never passes end, because each advance is checked first; otherwise this unsigned
        // subtraction would wrap.
        if (end - pos < 2)
            return Fail(why, "BMP run-length data ends early");
        unsigned count = bytes[pos], code = bytes[pos + 1];
        pos += 2;
        if (count > 0) {
            // At 4 bits the two halves of the code alternate, high first: count 5 with code 0x12
            // gives 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count; ++i)
                put(four ? (i % 2 ? code & 15 : code >> 4) : code);
        } else if (code == 0) {
            x = 0, ++row;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (end - pos < 2)
                return Fail(why, "BMP run-length data ends early");
            // Jumps are unsigned, so they go only right and up. One that leaves the top ends the
            // loop and counts as success.
            x += bytes[pos], row += bytes[pos + 1];
            pos += 2;
        } else {
            std::size_t length = four ? (code + 1) / 2 : code;
            // Literal pixels are padded to an even number of bytes: five 4-bit pixels take 3 bytes
            // and skip 4.
            std::size_t padded = (length + 1) & ~std::size_t{1};
            if (end - pos < padded)
                return Fail(why, "BMP run-length data ends early");
            for (unsigned i = 0; i < code; ++i) {
                std::uint8_t byte = bytes[pos + (four ? i / 2 : i)];
                put(four ? (i % 2 ? byte & 15 : byte >> 4) : byte);
            }
            pos += padded;
        }
    }
    return true;
}

} // namespace

// Applies the same header checks as DecodeBmp, but does not walk run-length data, so such a file
// can pass here and still fail to decode. `info` is left alone on failure.
bool ReadBmpInfo(Bytes bytes, PictureInfo& info, std::string& why) {
    BmpLayout layout;
    if (!ParseBmp(bytes, layout, why))
        return false;
    info = {PictureKind::Bmp, static_cast<int>(layout.width), static_cast<int>(layout.height)};
    return true;
}

bool DecodeBmp(Bytes bytes, RgbPicture& picture, std::string& why) {
    BmpLayout layout;
    if (!ParseBmp(bytes, layout, why))
        return false;
    std::uint64_t pixels = static_cast<std::uint64_t>(layout.width * layout.height);
    // Checked before the allocation, so a small file claiming a huge picture is judged against its
    // own size first.
    if (!CheckDecodeBudget(pixels * 3, static_cast<std::uint64_t>(layout.width),
                           static_cast<std::uint64_t>(layout.height), bytes.size(), why))
        return false;
    picture.width = static_cast<int>(layout.width);
    picture.height = static_cast<int>(layout.height);
    try {
        // The zero fill matters: both decoders skip some pixels and count on those being black
        // already.
        picture.rgb.assign(static_cast<std::size_t>(layout.width * layout.height) * 3, 0);
    } catch (const std::bad_alloc&) {
        picture = {};
        return Fail(why, "out of memory");
    }
    if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4) {
        if (!DecodeRle(bytes, layout, picture, why)) {
            // Drops the rows decoded so far, so the caller never gets a partial picture.
            picture = {};
            return false;
        }
    } else {
        DecodeRows(bytes, layout, picture);
    }
    return true;
}

} // namespace imaging
