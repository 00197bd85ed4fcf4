// The PNG writer: what it writes reads back (through libpng, and through libdeflate and an
// unfiltering of our own) as exactly the pixels given, in every layout the callers hand it and
// for pictures its compressor finds hard, and is whole to strict readers to its last chunk; and
// what it cannot write is said, naming the file.
#include "platform/imaging/image_deflate.h"
#include "platform/png_file.h"
#include "support/strict_png.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Frame: a reference frame the program rendered, tiled over the picture.
enum class Fill { Flat, Zero, Noise, Gradient, Frame };

struct WriterCase {
    const char* name;
    int width, height, channels;
    bool bottomUp; // rows given bottom first, as GL reads them back
    Fill fill;
    const char* frame = nullptr; // for Fill::Frame, in data/references
};

// The picture's pixels, RGB, top row first.
std::vector<std::uint8_t> Pixels(const WriterCase& c, std::mt19937& random) {
    const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * c.height);
    test::Image frame;
    if (c.fill == Fill::Frame)
        frame = test::ReadPng(fs::path(QUILLORY_SOURCE_DIR) / "data/references" / c.frame);
    for (int y = 0; y < c.height; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int x = static_cast<int>(i / 3), k = static_cast<int>(i % 3);
            std::uint8_t& at = rgb[y * rowBytes + i];
            switch (c.fill) {
            case Fill::Flat:
                at = static_cast<std::uint8_t>(40 + k);
                break;
            case Fill::Zero:
                at = 0;
                break;
            case Fill::Noise:
                at = static_cast<std::uint8_t>(random());
                break;
            case Fill::Gradient:
                at = static_cast<std::uint8_t>(x * 3 + y * 5 + k * 80);
                break;
            case Fill::Frame:
                at = frame.empty()
                         ? 0
                         : frame.rgb[(static_cast<std::size_t>(y % frame.height) * frame.width +
                                      x % frame.width) *
                                         3 +
                                     k];
                break;
            }
        }
    return rgb;
}

std::uint32_t BigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// The file's pixels as a reader that knows nothing of libpng gets them: its IDAT chunks joined,
// inflated by libdeflate (which checks the stream's Adler-32), each row unfiltered by its
// filter byte. Empty when any of that fails.
std::vector<std::uint8_t> InflatedPixels(const fs::path& file, int width, int height) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = BigEndian(&bytes[at]);
        if (at + 12 + length > bytes.size())
            return {};
        if (std::equal(&bytes[at + 4], &bytes[at + 8], "IDAT"))
            stream.insert(stream.end(), &bytes[at + 8], &bytes[at + 8 + length]);
        at += 12 + length;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rows((rowBytes + 1) * height);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    const libdeflate_result result = libdeflate_zlib_decompress(
        inflater, stream.data(), stream.size(), rows.data(), rows.size(), nullptr);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS)
        return {};
    std::vector<std::uint8_t> rgb(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t filter = rows[y * (rowBytes + 1)];
        const std::uint8_t* row = &rows[y * (rowBytes + 1) + 1];
        std::uint8_t* out = &rgb[y * rowBytes];
        const std::uint8_t* above = y > 0 ? out - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= 3 ? out[i - 3] : 0, up = above ? above[i] : 0,
                      upLeft = above && i >= 3 ? above[i - 3] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = left;
            else if (filter == 2)
                predicted = up;
            else if (filter == 3)
                predicted = (left + up) / 2;
            else if (filter == 4) {
                const int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up),
                          pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            } else if (filter != 0)
                return {};
            out[i] = static_cast<std::uint8_t>(row[i] + predicted);
        }
    }
    return rgb;
}

TEST(PngWriter, ReadsBackAsThePixelsGiven) {
    const WriterCase cases[] = {
        {"one pixel", 1, 1, 3, false, Fill::Noise},
        {"odd width, RGB", 7, 3, 3, false, Fill::Gradient},
        {"RGBA read back from GL", 33, 17, 4, true, Fill::Noise},
        {"a frame of noise", 800, 480, 4, true, Fill::Noise},
        {"a flat frame", 800, 480, 4, true, Fill::Flat},
        {"an all-zero frame", 800, 480, 4, true, Fill::Zero},
        {"a tall gradient", 5, 1000, 3, false, Fill::Gradient},
        {"a column of one pixel", 1, 3000, 3, false, Fill::Noise},
        {"rows wider than the window", 20000, 4, 3, false, Fill::Gradient},
        {"one long row of noise", 30000, 1, 3, false, Fill::Noise},
        {"a rendered frame", 200, 120, 4, true, Fill::Frame, "demo32-0300.png"},
        {"a shaded frame", 200, 120, 3, false, Fill::Frame, "demo03-0000.png"},
        // Over several blocks, with repeats further back than the window.
        {"a rendered frame tiled", 800, 480, 4, true, Fill::Frame, "demo19-0050.png"},
    };
    TempFolder dir;
    std::mt19937 random(12);
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> expected = Pixels(c, random);
        std::vector<std::uint8_t> given(static_cast<std::size_t>(c.width) * c.height * c.channels);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int row = c.bottomUp ? c.height - 1 - y : y;
                std::uint8_t* in =
                    &given[(static_cast<std::size_t>(row) * c.width + x) * c.channels];
                std::copy_n(&expected[(static_cast<std::size_t>(y) * c.width + x) * 3], 3, in);
                if (c.channels == 4)
                    in[3] = 0xEE;
            }
        std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(c.width) * c.channels;
        const std::uint8_t* top =
            c.bottomUp ? given.data() + (c.height - 1) * stride : given.data();
        fs::path file = dir.path() / "picture.png";
        std::string error;
        ASSERT_TRUE(WritePng(file, c.width, c.height, c.channels, top,
                             c.bottomUp ? -stride : stride, error))
            << error;
        test::Image image = test::ReadPng(file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(image.rgb == expected);
        EXPECT_TRUE(InflatedPixels(file, c.width, c.height) == expected);
        EXPECT_EQ(test::StrictPngFaults(file), "");
    }
}

// Sum of 2^-length over the used symbols, in units of 2^-maxBits: exactly 2^maxBits for a
// complete code.
std::uint64_t KraftSum(const std::vector<std::uint8_t>& lengths, int maxBits) {
    std::uint64_t sum = 0;
    for (std::uint8_t n : lengths)
        if (n != 0)
            sum += std::uint64_t{1} << (maxBits - n);
    return sum;
}

// Huffman's lengths for counts in a Fibonacci series run from 1 to n-1 bits; deflate's codes allow
// 15 (7 for the code that sends the code lengths), and a decoder takes only complete codes.
TEST(PngWriter, CodeLengthsAreLimitedAndComplete) {
    struct LengthCase {
        const char* name;
        std::vector<std::uint32_t> counts;
        int maxBits;
        std::vector<std::uint8_t> expected; // empty: only the limit and completeness
    };
    // Every 7th literal/length symbol, and the whole code-length alphabet.
    std::vector<std::uint32_t> fibonacci(286, 0), fibonacci19(19), dominant(286, 1), flat(19, 5);
    for (std::uint32_t i = 0, a = 1, b = 1; i < 40; ++i, a = std::exchange(b, a + b)) {
        fibonacci[i * 7] = a;
        if (i < 19)
            fibonacci19[i] = a;
    }
    dominant[65] = 1000000;
    const LengthCase cases[] = {
        {"Fibonacci counts", fibonacci, 15, {}},
        {"Fibonacci counts, code-length code", fibonacci19, 7, {}},
        {"one dominant symbol", dominant, 15, {}},
        {"equal counts", flat, 7, {}},
        {"short enough already", {1, 1, 2, 4, 0}, 15, {3, 3, 2, 1, 0}},
        {"one symbol used", {0, 0, 9}, 15, {1, 0, 1}},
        {"none used", {0, 0, 0}, 15, {1, 1, 0}},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> lengths(c.counts.size(), 99);
        imaging::LimitedCodeLengths(c.counts, c.maxBits, lengths);
        if (!c.expected.empty()) {
            EXPECT_EQ(lengths, c.expected);
        }
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), c.maxBits);
        EXPECT_EQ(KraftSum(lengths, c.maxBits), std::uint64_t{1} << c.maxBits);
        for (std::size_t s = 0; s < c.counts.size(); ++s) {
            if (c.counts[s] != 0) {
                EXPECT_NE(lengths[s], 0) << "symbol " << s;
            }
        }
        // A more frequent symbol never has a longer code.
        for (std::size_t a = 0; a < c.counts.size(); ++a)
            for (std::size_t b = 0; b < c.counts.size(); ++b) {
                if (c.counts[a] > c.counts[b] && c.counts[b] != 0) {
                    EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
                }
            }
    }
}

TEST(PngWriter, SaysWhyItCouldNotWriteNamingTheFile) {
    TempFolder dir;
    std::uint8_t pixel[3] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(WritePng(dir.path() / "absent" / "frame.png", 1, 1, 3, pixel, 3, error));
    EXPECT_NE(error.find("cannot write " + (dir.path() / "absent" / "frame.png").string()),
              std::string::npos)
        << error;
    error.clear();
    std::filesystem::create_directory(dir.path() / "taken.png");
    EXPECT_FALSE(WritePng(dir.path() / "taken.png", 1, 1, 3, pixel, 3, error));
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_TRUE(test::Files(dir.path()) == std::vector<std::string>{"taken.png"});
    // Pixels of a size the writer does not read: said, and nothing left behind.
    error.clear();
    std::uint8_t pixels[2][5] = {};
    EXPECT_FALSE(WritePng(dir.path() / "odd.png", 2, 1, 5, pixels[0], 10, error));
    EXPECT_NE(error.find("odd.png"), std::string::npos) << error;
    EXPECT_TRUE(test::Files(dir.path()) == std::vector<std::string>{"taken.png"});
}

} // namespace
