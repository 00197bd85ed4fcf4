// The PNG writer: what it writes reads back (through libpng) as exactly the pixels given, in
// every layout the callers hand it, and what it cannot write is said, naming the file.
#include "platform/png_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Fill { Flat, Noise, Gradient };

struct WriterCase {
    const char* name;
    int width, height, channels;
    bool bottomUp; // rows given bottom first, as GL reads them back
    Fill fill;
};

std::uint8_t Value(Fill fill, int x, int y, int c, std::mt19937& random) {
    switch (fill) {
    case Fill::Flat:
        return static_cast<std::uint8_t>(40 + c);
    case Fill::Noise:
        return static_cast<std::uint8_t>(random());
    case Fill::Gradient:
        break;
    }
    return static_cast<std::uint8_t>(x * 3 + y * 5 + c * 80);
}

TEST(PngWriter, ReadsBackAsThePixelsGiven) {
    const WriterCase cases[] = {
        {"one pixel", 1, 1, 3, false, Fill::Noise},
        {"odd width, RGB", 7, 3, 3, false, Fill::Gradient},
        {"RGBA read back from GL", 33, 17, 4, true, Fill::Noise},
        {"a frame of noise", 800, 480, 4, true, Fill::Noise},
        {"a flat frame", 800, 480, 4, true, Fill::Flat},
        {"a tall gradient", 5, 1000, 3, false, Fill::Gradient},
    };
    TempFolder dir;
    std::mt19937 random(12);
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.width) * c.height * 3);
        std::vector<std::uint8_t> given(static_cast<std::size_t>(c.width) * c.height * c.channels);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int row = c.bottomUp ? c.height - 1 - y : y;
                std::uint8_t* in =
                    &given[(static_cast<std::size_t>(row) * c.width + x) * c.channels];
                for (int k = 0; k < c.channels; ++k)
                    in[k] = k < 3 ? Value(c.fill, x, y, k, random) : 0xEE;
                std::copy_n(in, 3, &expected[(static_cast<std::size_t>(y) * c.width + x) * 3]);
            }
        std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(c.width) * c.channels;
        const std::uint8_t* top =
            c.bottomUp ? given.data() + (c.height - 1) * stride : given.data();
        std::filesystem::path file = dir.path() / "picture.png";
        std::string error;
        ASSERT_TRUE(WritePng(file, c.width, c.height, c.channels, top,
                             c.bottomUp ? -stride : stride, error))
            << error;
        test::Image image = test::ReadPng(file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(image.rgb == expected);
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
}

} // namespace
