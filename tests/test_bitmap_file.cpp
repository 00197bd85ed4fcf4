// The bitmap loader on its own: what it hands back from a good file, and that a hostile file
// gets one "Incorrect texture type" box and nothing read beyond what the file holds.
#include "platform/files.h"
#include "support/bitmap_file.h"
#include "support/test_support.h"
#include "toolkit/bitmap_texture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test::BitmapFile;

// Each test gets a temporary folder standing in for the storage card, so the loader is called with
// the device's own kind of path and finds the file written here. The card folder is set outside
// the fixture object, so TearDown puts it back to empty before card_ is destroyed.
class BitmapFileTest : public ::testing::Test {
  protected:
    void SetUp() override { SetStorageCardFolder(card_.path()); }
    void TearDown() override { SetStorageCardFolder({}); }

    struct Loaded {
        std::unique_ptr<unsigned char[]> pixels;
        BITMAPINFOHEADER header{};
        std::string boxes; // what the message boxes printed
    };
    // Writes the bytes as a file, loads it and gathers what the loader printed meanwhile. Stderr
    // is captured around the loader call alone, so `boxes` holds nothing from the writing.
    Loaded Load(const std::vector<std::uint8_t>& bytes) {
        test::WriteBytes(card_.path() / "picture.bmp", bytes);
        Loaded loaded;
        ::testing::internal::CaptureStderr();
        // The loader hands over an array the caller owns; null, its answer to a refused file,
        // leaves `pixels` empty.
        loaded.pixels.reset(LoadBitmapFile("\\SD Card\\picture.bmp", &loaded.header));
        loaded.boxes = ::testing::internal::GetCapturedStderr();
        return loaded;
    }

    TempFolder card_;
};

TEST_F(BitmapFileTest, ReordersEachPixelToRedGreenBlue) {
    BitmapFile file;
    // Four pixels of three bytes, stored blue first, with every value different so that a byte
    // moved to the wrong pixel shows too: 1, 2, 3 must come back as 3, 2, 1. The row is 12 bytes
    // and needs no padding.
    for (std::uint8_t b = 1; b <= 12; ++b)
        file.pixels.push_back(b);
    Loaded loaded = Load(file.Bytes());
    ASSERT_TRUE(loaded.pixels);
    EXPECT_EQ(loaded.boxes, "");
    EXPECT_EQ(loaded.header.biWidth, 4);
    EXPECT_EQ(loaded.header.biHeight, 1);
    EXPECT_EQ(loaded.header.biBitCount, 24);
    std::vector<std::uint8_t> got(loaded.pixels.get(), loaded.pixels.get() + 12);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(BitmapFileTest, AMissingFileIsReportedAsSuch) {
    BITMAPINFOHEADER header{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBitmapFile("\\SD Card\\nothing.bmp", &header), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quillory: Error: Can't Find Bitmap\n");
}

// Files the format allows that the plain reading would get wrong: a size of 0, a size larger
// than the pixels, and rows padded to 4 bytes (each row reordered on its own, the padding left
// alone, since GL skips it too).
TEST_F(BitmapFileTest, AcceptsWhatTheFormatAllows) {
    struct Case {
        const char* name;
        BitmapFile file;
    };
    BitmapFile zeroSize = BitmapFile::Plain(4, 2, 10, 20, 30);
    zeroSize.sizeImage = 0;
    BitmapFile largerSize = BitmapFile::Plain(4, 2, 10, 20, 30);
    // Two rows of 12 bytes make 24; the two extra bytes are really in the file, so the size is
    // larger than the picture but still true.
    largerSize.sizeImage = 24 + 2;
    largerSize.pixels.insert(largerSize.pixels.end(), {0, 0});
    BitmapFile padded = BitmapFile::Plain(2, 2, 10, 20, 30);
    for (const Case& c :
         {Case{"size 0", zeroSize}, Case{"size larger", largerSize}, Case{"padded rows", padded}}) {
        SCOPED_TRACE(c.name);
        Loaded loaded = Load(c.file.Bytes());
        ASSERT_TRUE(loaded.pixels);
        EXPECT_EQ(loaded.boxes, "");
        // Rounds the row up to a multiple of 4: two pixels take 6 bytes and a stride of 8, four
        // pixels take 12 and stay at 12.
        std::size_t stride = (static_cast<std::size_t>(c.file.width) * 3 + 3) & ~std::size_t{3};
        // Every byte GL will read is there and in red-green-blue order.
        for (int y = 0; y < c.file.height; ++y)
            for (int x = 0; x < c.file.width; ++x) {
                const unsigned char* p = loaded.pixels.get() + y * stride + x * 3;
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{10, 20, 30}))
                    << x << ", " << y;
            }
    }
}

TEST_F(BitmapFileTest, RefusesHostileFilesWithOneBoxAndReadsNothingBeyondThem) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Each changed file starts from the same good 4 by 4 picture, so a refusal comes from the one
    // field the case alters.
    auto with = [](auto change) {
        BitmapFile file = BitmapFile::Plain(4, 4, 1, 2, 3);
        change(file);
        return file.Bytes();
    };
    std::vector<std::uint8_t> good = with([](BitmapFile&) {});
    // The picture takes 4 * 4 * 3 = 48 bytes after 54 bytes of headers. Cutting at 30 therefore
    // ends inside the info header, a width of 8 would need 96 bytes, and an offset of 60 leaves
    // only 42. The huge sizes are for the arithmetic: 0x40000000 squared times 3 is 0 when kept in
    // 32 bits, which would pass a plain comparison with the file's length.
    std::vector<Case> cases = {
        {"not BM", with([](BitmapFile& f) { f.type = "MB"; })},
        {"empty", {}},
        {"only the type", {'B', 'M'}},
        {"cut in the info header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"cut in the pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"width 0", with([](BitmapFile& f) { f.width = 0; })},
        {"negative width", with([](BitmapFile& f) { f.width = -4; })},
        {"height 0", with([](BitmapFile& f) { f.height = 0; })},
        {"top-down (negative height)", with([](BitmapFile& f) { f.height = -4; })},
        {"huge width", with([](BitmapFile& f) { f.width = 0x7FFFFFF0; })},
        {"huge both", with([](BitmapFile& f) { f.width = f.height = 0x40000000; })},
        {"wider than the largest edge", BitmapFile::Plain(MAX_BITMAP_EDGE + 4, 1, 1, 2, 3).Bytes()},
        {"wider than the pixels", with([](BitmapFile& f) { f.width = 8; })},
        {"size smaller than the picture", with([](BitmapFile& f) { f.sizeImage = 4 * 4 * 3 - 1; })},
        {"8 bits a pixel", with([](BitmapFile& f) { f.bitCount = 8; })},
        {"32 bits a pixel", with([](BitmapFile& f) { f.bitCount = 32; })},
        {"run-length encoded", with([](BitmapFile& f) { f.compression = 1; })},
        {"bit fields", with([](BitmapFile& f) { f.compression = 3; })},
        {"pixels past the end", with([](BitmapFile& f) { f.pixelOffset = 60; })},
        {"offset far out", with([](BitmapFile& f) { f.pixelOffset = 0xFFFFFFFF; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = Load(c.bytes);
        // EXPECT rather than ASSERT, so one file wrongly accepted does not keep the remaining
        // cases from running.
        EXPECT_FALSE(loaded.pixels);
        // The whole text is compared, so a second box or a different message fails as well as
        // none.
        EXPECT_EQ(loaded.boxes, "quillory: Error: Incorrect texture type\n");
    }
}

} // namespace
