/*
 * Turns RGBA pictures into JPEG, PNG and BMP bytes in the variants their options pick, and builds
 * odd or oversized files from raw fields. The JPEG encoder and the picture-based PNG encoder drive
 * libjpeg and libpng; the BMP writers and the raw PNG builder lay out the bytes by hand, so that a
 * header can disagree with its data. The encoders keep their state in locals and return a new
 * vector, so calls may come in any order, and the last function puts such a vector on disk.
 */
#include "support/encode_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace test {

// Colours go left to right, then top to bottom. Halves come from integer division, so an odd size
// gives its extra column or row to the right or the bottom: width 5 has columns 0 and 1 on the
// left and 2 to 4 on the right.
RgbaPicture Quadrants(int width, int height, const Colour (&colours)[4]) {
    RgbaPicture picture{width, height, ByteVector(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Colour& c = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return picture;
}

// Red and green above, blue and white below: four different corners, so flipped rows, mirrored
// columns or swapped red and blue all show.
RgbaPicture Quadrants(int width, int height) {
    const Colour usual[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    return Quadrants(width, height, usual);
}

// Alpha is dropped in every mode. Grey wins over cmyk when both are set, and takes the red channel
// as its level rather than a weighted mix.
ByteVector EncodeJpeg(const RgbaPicture& picture, const JpegOptions& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer itself; its final address and size are settled once
    // jpeg_finish_compress has run, so the copy waits until then and the buffer is freed by hand.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    int components = options.grey ? 1 : options.cmyk ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = options.grey ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
    // Works from in_color_space, so that is set before it. It also resets the quality tables, the
    // Adobe marker and the scan script, so the options have to be applied after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.cmyk)
        cinfo.write_Adobe_marker = TRUE;
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    // Declared outside the block because cinfo keeps a bare pointer to the elements, which must
    // stay alive until compression is finished.
    std::vector<jpeg_scan_info> scans;
    if (options.scans > 0 && options.grey) {
        // Each entry gives the component count and indexes, the first and last coefficient, then
        // the previous and the new bit position. The DC value goes out without its lowest bit, and
        // the second scan adds that bit.
        scans.push_back({1, {0}, 0, 0, 0, 1});
        scans.push_back({1, {0}, 0, 0, 1, 0});
        // One scan for each AC coefficient down to bit 1, then one each to add bit 0: with the two
        // for DC, 2 + 2 * 63 = 128 scans.
        for (int bit : {1, 0})
            for (int k = 1; k < 64; ++k)
                scans.push_back({1, {0}, k, k, bit == 1 ? 0 : 1, bit});
        // Cuts the script from its end: 10 scans leave the two for DC and the coarse form of
        // coefficients 1 to 8. Asking for more than 128 gives 128.
        scans.resize(std::min(scans.size(), static_cast<std::size_t>(options.scans)));
        cinfo.scan_info = scans.data();
        cinfo.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * components);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            JSAMPLE* out = &row[static_cast<std::size_t>(x) * components];
            if (options.grey) {
                out[0] = p[0];
            } else if (options.cmyk) {
                // Adobe's inverted form with no black: the stored value is the RGB value itself.
                out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
            } else {
                out[0] = p[0], out[1] = p[1], out[2] = p[2];
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    ByteVector bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// libpng's write callback: the pointer it gets back is the output vector that EncodePng registered
// with png_set_write_fn.
static void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<ByteVector*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector, so there is nothing to flush. It is still passed, since for
// a null flush function libpng falls back on its own, which would take the vector for a FILE.
static void FlushPng(png_structp) {}

// Works out all the samples before touching libpng: the palette must be complete when its chunk is
// written, and a picture with too many colours throws before any libpng state exists.
ByteVector EncodePng(const RgbaPicture& picture, const PngOptions& options) {
    int type = options.colourType, depth = options.bitDepth;
    // Palette entries, with alpha, in order of first appearance.
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    // Colour and alpha are matched together, so one RGB value with two alphas takes two entries,
    // and the two vectors grow in step. Depth 2 has room for four entries; a fifth throws.
    auto paletteIndex = [&](const std::uint8_t* p) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i].red == p[0] && palette[i].green == p[1] && palette[i].blue == p[2] &&
                paletteAlpha[i] == p[3])
                return static_cast<int>(i);
        if (palette.size() >= (1u << depth))
            throw std::invalid_argument("too many colours for the palette");
        palette.push_back({p[0], p[1], p[2]});
        paletteAlpha.push_back(p[3]);
        return static_cast<int>(palette.size() - 1);
    };

    int channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    int sampleBytes = depth == 16 ? 2 : 1;
    std::vector<ByteVector> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        ByteVector& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            std::uint8_t samples[4];
            if (type == 3) {
                samples[0] = static_cast<std::uint8_t>(paletteIndex(p));
            } else {
                int n = 0;
                // Grey takes the red channel, so the picture should have equal channels if the
                // level is to stand for all three.
                if (type == 0 || type == 4)
                    samples[n++] = p[0];
                else
                    samples[n++] = p[0], samples[n++] = p[1], samples[n++] = p[2];
                if (type == 4 || type == 6)
                    samples[n++] = p[3];
            }
            // Below 8 bits the top bits are kept: at depth 2, 200 becomes 200 >> 6 = 3. Palette
            // indexes are not shifted, being below 1 << depth already.
            for (int c = 0; c < channels; ++c) {
                if (type != 3 && depth < 8)
                    row.push_back(static_cast<std::uint8_t>(samples[c] >> (8 - depth)));
                else if (sampleBytes == 2)
                    row.push_back(samples[c]), row.push_back(samples[c]); // v * 257
                else
                    row.push_back(samples[c]);
            }
        }
    }

    ByteVector bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, so this has to be set before the writing
    // calls below.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("PNG encoding failed");
    png_set_write_fn(png, &bytes, AppendPngData, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), depth, type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == 3) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // The transparency chunk is written just when some entry is not opaque, so an opaque
        // palette gives a file without one.
        bool anyAlpha = false;
        for (png_byte a : paletteAlpha)
            anyAlpha = anyAlpha || a != 255;
        if (anyAlpha)
            png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()),
                         nullptr);
    }
    png_write_info(png, info);
    if (depth < 8)
        png_set_packing(png); // one sample a byte in, packed bits out
    // png_write_image makes the Adam7 passes itself when interlacing is on, so it needs the
    // address of each full row, not rows split by pass.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

static void Put16(ByteVector& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

static void Put32(ByteVector& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Pixels are encoded before the header, because encoding them is what collects the palette and
// gives the sizes the header states. Alpha is not kept.
ByteVector EncodeBmp(const RgbaPicture& picture, const BmpOptions& options) {
    int bits = options.bitCount;
    bool bitfields = options.compression == 3;
    bool rle = options.compression == 1 || options.compression == 2;
    int width = picture.width, height = picture.height;

    std::vector<Colour> palette;
    // Entries are numbered by first appearance in file order, so a bottom-up file starts with the
    // colours of the picture's last row. Colours that differ in alpha alone share an entry.
    auto indexOf = [&](const std::uint8_t* p) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i].r == p[0] && palette[i].g == p[1] && palette[i].b == p[2])
                return static_cast<unsigned>(i);
        if (palette.size() >= (1u << bits))
            throw std::invalid_argument("too many colours for the palette");
        palette.push_back({p[0], p[1], p[2]});
        return static_cast<unsigned>(palette.size() - 1);
    };
    // Rows in file order.
    auto fileRow = [&](int i) { return options.topDown ? i : height - 1 - i; };

    ByteVector pixels;
    if (rle) {
        bool four = options.compression == 2;
        for (int i = 0; i < height; ++i) {
            int y = fileRow(i);
            for (int x = 0; x < width;) {
                unsigned index = indexOf(picture.At(x, y));
                // Runs are the only form used: a count, at most 255 to fit its byte, then the
                // index, doubled into both halves for the 4-bit kind. A row of 300 pixels of index
                // 2 gives FF 22 2D 22 there.
                int run = 1;
                while (x + run < width && run < 255 && indexOf(picture.At(x + run, y)) == index)
                    ++run;
                pixels.push_back(static_cast<std::uint8_t>(run));
                pixels.push_back(static_cast<std::uint8_t>(four ? index << 4 | index : index));
                x += run;
            }
            // After a zero count, 0 ends the row and 1 ends the whole bitmap, so the last row gets
            // the latter.
            pixels.push_back(0);
            pixels.push_back(i == height - 1 ? 1 : 0);
        }
    } else {
        // Rows fill whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
        // units, 16 bytes.
        std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        pixels.assign(stride * height, 0);
        for (int i = 0; i < height; ++i) {
            std::uint8_t* row = &pixels[stride * i];
            int y = fileRow(i);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = picture.At(x, y);
                switch (bits) {
                case 1:
                case 4:
                case 8: {
                    unsigned index = indexOf(p);
                    int perByte = 8 / bits;
                    // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and
                    // x = 1 by 0. The OR relies on the row having been zeroed.
                    int shift = 8 - bits * (x % perByte + 1);
                    row[x / perByte] |= static_cast<std::uint8_t>(index << shift);
                    break;
                }
                case 16: {
                    // 5-6-5 with masks, 5-5-5 without: white is FFFF in the first and 7FFF in the
                    // second.
                    unsigned v = bitfields ? (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3
                                           : (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
                    row[x * 2] = static_cast<std::uint8_t>(v);
                    row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24:
                    row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
                    break;
                case 32:
                    // With masks red is stored first, the reverse of the usual order, so a reader
                    // that ignores the masks swaps red and blue.
                    if (bitfields)
                        row[x * 4] = p[0], row[x * 4 + 1] = p[1], row[x * 4 + 2] = p[2];
                    else
                        row[x * 4] = p[2], row[x * 4 + 1] = p[1], row[x * 4 + 2] = p[0];
                    row[x * 4 + 3] = 0x5A; // whatever lies in the spare byte must not matter
                    break;
                }
            }
        }
    }
    // A picture without pixels collects no colours, and a colour count of 0 would mean a full
    // table of 1 << bits entries.
    if (bits <= 8 && palette.empty())
        palette.push_back({0, 0, 0});

    // These stay zero without bitfields, yet are still written when infoWithMasks asks for the
    // longer header.
    std::uint32_t masks[3] = {0, 0, 0};
    if (bitfields && bits == 16)
        masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
    else if (bitfields)
        masks[0] = 0x0000FF, masks[1] = 0x00FF00, masks[2] = 0xFF0000;

    ByteVector header;
    // 56 counts four masks into the header. Plain bitfields put their 12 bytes of masks after a
    // header that still gives its size as 40.
    std::uint32_t headerSize = options.coreHeader ? 12 : options.infoWithMasks ? 56 : 40;
    if (options.coreHeader) {
        Put32(header, headerSize);
        Put16(header, static_cast<unsigned>(width));
        Put16(header, static_cast<unsigned>(height));
        Put16(header, 1);
        Put16(header, static_cast<unsigned>(bits));
    } else {
        Put32(header, headerSize);
        Put32(header, static_cast<std::uint32_t>(width));
        // A negative height says that the top row comes first, in step with fileRow.
        Put32(header, static_cast<std::uint32_t>(options.topDown ? -height : height));
        Put16(header, 1);
        Put16(header, static_cast<unsigned>(bits));
        Put32(header, static_cast<std::uint32_t>(options.compression));
        Put32(header, static_cast<std::uint32_t>(pixels.size()));
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
        Put32(header, 0);
        if (bitfields || options.infoWithMasks)
            for (std::uint32_t m : masks)
                Put32(header, m);
        if (options.infoWithMasks)
            Put32(header, 0); // alpha mask
    }
    for (const Colour& c : palette) {
        header.push_back(c.b), header.push_back(c.g), header.push_back(c.r);
        if (!options.coreHeader)
            header.push_back(0);
    }

    ByteVector file = {'B', 'M'};
    // header holds the masks and palette by now, so adding the 14-byte file header lands on the
    // first pixel byte.
    std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size());
    Put32(file, static_cast<std::uint32_t>(offset + pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Sizes and pixel offset come from what is really written; width, height, bit count and
// compression are taken unchecked, so they can contradict pixelData.
ByteVector BmpFile(const BmpFields& fields, const ByteVector& pixelData) {
    ByteVector header;
    Put32(header, 40);
    Put32(header, static_cast<std::uint32_t>(fields.width));
    Put32(header, static_cast<std::uint32_t>(fields.height));
    Put16(header, 1);
    Put16(header, static_cast<unsigned>(fields.bitCount));
    Put32(header, static_cast<std::uint32_t>(fields.compression));
    Put32(header, static_cast<std::uint32_t>(pixelData.size()));
    Put32(header, 2835);
    Put32(header, 2835);
    // A negative count stands for the palette's real size; any other value is written even if it
    // disagrees with the entries that follow.
    Put32(header, static_cast<std::uint32_t>(fields.colourCount < 0 ? fields.palette.size()
                                                                    : fields.colourCount));
    Put32(header, 0);
    for (const Colour& c : fields.palette)
        header.push_back(c.b), header.push_back(c.g), header.push_back(c.r), header.push_back(0);
    ByteVector file = {'B', 'M'};
    std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size());
    Put32(file, static_cast<std::uint32_t>(offset + pixelData.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixelData.begin(), pixelData.end());
    return file;
}

static void AppendPngChunk(ByteVector& file, const char* type, const std::uint8_t* data,
                           std::size_t length) {
    // Earlier chunks may precede this one, so its start is kept. The checksum skips the length
    // field and covers type and data: 17 bytes for a 13-byte IHDR.
    std::size_t start = file.size();
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data, data + length);
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, &file[start + 4], static_cast<uInt>(length + 4)));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// The rows are compressed as given, so they must already carry the filter byte that starts each
// PNG row. Width and height are not checked against them.
ByteVector PngFromImageData(const PngImageData& data) {
    ByteVector file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13] = {};
    // PNG numbers go highest byte first: width 300 is 00 00 01 2C.
    for (int i = 0; i < 4; ++i) {
        header[i] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(data.width) >> (24 - 8 * i));
        header[4 + i] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(data.height) >> (24 - 8 * i));
    }
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    header[12] = data.interlaced ? 1 : 0;
    AppendPngChunk(file, "IHDR", header, sizeof header);

    ByteVector deflated;
    z_stream stream{};
    deflateInit(&stream, 9);
    ByteVector zeros(1 << 20, 0);
    std::uint8_t out[1 << 16];
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room to spare.
    auto pump = [&](const std::uint8_t* in, std::size_t length, int flush) {
        stream.next_in = const_cast<std::uint8_t*>(in);
        stream.avail_in = static_cast<uInt>(length);
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            deflated.insert(deflated.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    pump(data.rows.data(), data.rows.size(), Z_NO_FLUSH);
    // Feeds the zeros from one 1 MiB block over and over, so a huge image never has to exist in
    // memory; the last piece is cut to what is left.
    for (std::uint64_t left = data.zerosAfter; left > 0;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        pump(zeros.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);

    // Splits one compressed stream over several chunks: 100000 bytes with chunkBytes 65536 give
    // chunks of 65536 and 34464. chunkBytes must be above zero, or the loop would not advance.
    for (std::size_t at = 0; at < deflated.size(); at += data.chunkBytes)
        AppendPngChunk(file, "IDAT", deflated.data() + at,
                       std::min(data.chunkBytes, deflated.size() - at));
    AppendPngChunk(file, "IEND", nullptr, 0);
    return file;
}

void WriteFile(const std::filesystem::path& file, const ByteVector& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers both opening
    // and writing.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace test
