// The sample storage card and the built-in covers that the build generates.
#include "data/builtin_covers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both folders are output of the build, so the card must have been generated before these tests
// run.
const fs::path BIN = fs::path(QUILLORY_BUILD_DIR) / "bin";
const fs::path CARD = BIN / "SD Card";
const char* const MUSIC_FOLDER = "[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";
const char* const MUSIC_EXTENSIONS[] = {"mp3", "wma", "ogg", "flac", "wav"};

// A file that cannot be opened reads as empty instead of failing, so callers that index the result
// check its size first.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Reads a little-endian number of up to four bytes, highest byte first: 42 4D with size 2 gives
// 0x4D, then 0x4D42. Reading past the end throws, because of at().
std::uint32_t Le(const Bytes& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

bool IsPowerOfTwo(std::uint32_t v) {
    // Subtracting one and masking clears the lowest set bit, so 64 & 63 is 0 but 96 & 95 leaves
    // 64. Zero would pass the mask and is excluded by itself.
    return v != 0 && (v & (v - 1)) == 0;
}

// The lower-case extension without the dot, and whether it was written in another case.
std::string MusicExtension(const fs::path& file, bool* otherCase) {
    std::string ext = file.extension().string();
    if (ext.empty())
        return {};
    // The path's extension keeps its dot: ".MP3" becomes "MP3" here and "mp3" below, which sets
    // otherCase. On the paths that return an empty string otherCase is left alone, so the caller
    // initialises it.
    ext.erase(0, 1);
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : MUSIC_EXTENSIONS)
        if (lower == known) {
            *otherCase = lower != ext;
            return lower;
        }
    return {};
}

// Directory iteration has no fixed order, so the list is sorted to make every run visit the files
// alike. A missing music folder throws here.
std::vector<fs::path> MusicFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(CARD / MUSIC_FOLDER)) {
        bool otherCase = false;
        if (entry.is_regular_file() && !MusicExtension(entry.path(), &otherCase).empty())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

struct Bmp {
    std::uint32_t width = 0, height = 0;
    Bytes pixels; // as stored: bottom row first, blue-green-red
    // Takes the middle, green byte as the brightness: in a picture 64 wide, (32, 32) is byte (32 *
    // 64 + 32) * 3 + 1 = 6241. Nothing is range-checked, so pixels must be filled and the
    // coordinates inside the picture.
    std::uint8_t Grey(std::uint32_t x, std::uint32_t yFromBottom) const {
        return pixels[(yFromBottom * width + x) * 3 + 1];
    }
};

// Checks the shape the bitmap loader relies on and returns the pixels.
Bmp ReadBmp24(const fs::path& path) {
    Bytes b = ReadBytes(path);
    Bmp bmp;
    EXPECT_GE(b.size(), 54u) << path;
    // The expectation above only records a failure. Returning here keeps the header reads below,
    // which end at byte 38, inside the file.
    if (b.size() < 54)
        return bmp;
    EXPECT_EQ(Le(b, 0, 2), 0x4D42u) << path;
    std::uint32_t offset = Le(b, 10, 4);
    bmp.width = Le(b, 18, 4);
    // Read as unsigned, so a top-down bitmap, which stores a negative height, fails the size
    // check: -64 reads as 4294967232, no power of two.
    bmp.height = Le(b, 22, 4);
    EXPECT_EQ(Le(b, 28, 2), 24u) << path;
    EXPECT_EQ(Le(b, 30, 4), 0u) << path; // uncompressed
    EXPECT_TRUE(IsPowerOfTwo(bmp.width) && IsPowerOfTwo(bmp.height))
        << path << ": " << bmp.width << " x " << bmp.height;
    // Bitmap rows are padded to a multiple of four bytes. A width of 2 is a power of two, yet its
    // 6-byte rows would be padded to 8 and break the indexing in Grey.
    EXPECT_EQ(bmp.width % 4, 0u) << path; // rows without padding
    std::uint32_t size = Le(b, 34, 4);
    EXPECT_EQ(size, bmp.width * bmp.height * 3) << path;
    EXPECT_EQ(b.size(), std::size_t{offset} + size) << path;
    // Pixels are copied only when the header and the file length agree; otherwise they stay empty,
    // which is how callers learn that the bitmap is unusable.
    if (b.size() == std::size_t{offset} + size && size == bmp.width * bmp.height * 3)
        bmp.pixels.assign(b.begin() + offset, b.end());
    return bmp;
}

// Width and height from a JPEG's frame header, or 0 x 0.
std::pair<int, int> JpegSize(const Bytes& b) {
    // Starts after the two-byte start marker and hops from segment to segment. The loop bound
    // keeps the furthest byte read, at + 8, inside the file.
    std::size_t at = 2;
    while (at + 9 < b.size() && b[at] == 0xFF) {
        std::uint8_t marker = b[at + 1];
        std::size_t length = std::size_t{b[at + 2]} << 8 | b[at + 3];
        // C0 to C2 are the baseline, extended and progressive frame headers. They store height
        // before width, high byte first, so the pair is returned swapped; 02 00 is 512.
        if (marker >= 0xC0 && marker <= 0xC2)
            return {b[at + 7] << 8 | b[at + 8], b[at + 5] << 8 | b[at + 6]};
        // The stored length counts its own two bytes but not the marker's two.
        at += 2 + length;
    }
    return {0, 0};
}

} // namespace

TEST(SampleCard, MusicFolderHoldsAllFiveExtensionsAcrossTwoSubFolders) {
    ASSERT_TRUE(fs::is_directory(CARD / MUSIC_FOLDER));
    std::map<std::string, int> byExtension;
    std::set<fs::path> folders;
    bool someOtherCase = false;
    for (const fs::path& file : MusicFiles()) {
        bool otherCase = false;
        ++byExtension[MusicExtension(file, &otherCase)];
        someOtherCase = someOtherCase || otherCase;
        folders.insert(file.parent_path());
    }
    int count = 0;
    for (const char* ext : MUSIC_EXTENSIONS) {
        // Indexing the map adds a zero for an extension that never occurred, so a missing one
        // fails the expectation.
        EXPECT_GT(byExtension[ext], 0) << ext;
        count += byExtension[ext];
    }
    EXPECT_GE(count, 40);
    EXPECT_EQ(folders.size(), 3u); // the folder itself and two sub-folders
    EXPECT_TRUE(someOtherCase);
}

TEST(SampleCard, TagsOfEveryVersionWithJpegAndPngCovers) {
    std::set<std::string> kinds;
    int withJpeg = 0, withPng = 0, withoutPicture = 0;
    const Bytes jpeg = {0xFF, 0xD8, 0xFF};
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const fs::path& file : MusicFiles()) {
        Bytes b = ReadBytes(file);
        // An ID3v2 tag opens the file and its fourth byte is the major version, so 3 becomes
        // "2.3". The older tag, in the last 128 bytes, is looked for only when that one is absent.
        if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
            kinds.insert("2." + std::to_string(b[3]));
        else if (b.size() >= 128 && b[b.size() - 128] == 'T' && b[b.size() - 127] == 'A' &&
                 b[b.size() - 126] == 'G')
            kinds.insert("1 only");
        // The signatures are searched for in the whole file, since a cover lies inside the tag.
        bool hasJpeg = Contains(b, jpeg), hasPng = Contains(b, png);
        withJpeg += hasJpeg;
        withPng += hasPng;
        withoutPicture += !hasJpeg && !hasPng;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"1 only", "2.2", "2.3", "2.4"}));
    EXPECT_GT(withJpeg, 0);
    EXPECT_GT(withPng, 0);
    EXPECT_GT(withoutPicture, 0);
}

TEST(SampleCard, BitmapsAre24BitUncompressedWithPowerOfTwoSizes) {
    for (const fs::path& file :
         {CARD / "star.bmp", CARD / "saflag.bmp", CARD / "zeus.bmp", CARD / "checker.bmp",
          CARD / "rockchecker.bmp", BIN / "star.bmp"}) {
        SCOPED_TRACE(file.string());
        Bmp bmp = ReadBmp24(file);
        EXPECT_FALSE(bmp.pixels.empty());
    }
}

TEST(SampleCard, StarGlowsInTheMiddleAndIsBlackAtTheEdge) {
    for (const fs::path& file : {CARD / "star.bmp", BIN / "star.bmp"}) {
        SCOPED_TRACE(file.string());
        Bmp star = ReadBmp24(file);
        ASSERT_FALSE(star.pixels.empty());
        // Half the width also serves as the row, so the picture must be taller than that.
        std::uint32_t half = star.width / 2;
        EXPECT_GT(star.Grey(half, half), 220);
        EXPECT_EQ(star.Grey(0, half), 0);
        EXPECT_EQ(star.Grey(0, 0), 0);
        // falls off without steps or rings along a radius
        for (std::uint32_t x = half; x + 1 < star.width; ++x)
            EXPECT_GE(star.Grey(x, half), star.Grey(x + 1, half)) << x;
    }
}

TEST(SampleCard, PicturesAreJpegFilesOfTheirSize) {
    for (const fs::path& file : {CARD / "001.jpg", CARD / "002.jpg", BIN / "002.jpg"}) {
        SCOPED_TRACE(file.string());
        Bytes b = ReadBytes(file);
        ASSERT_GT(b.size(), 4u);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xD8);
        EXPECT_EQ(b[b.size() - 2], 0xFF);
        EXPECT_EQ(b[b.size() - 1], 0xD9);
        EXPECT_EQ(JpegSize(b), std::make_pair(512, 512));
    }
}

TEST(SampleCard, GeneratingAgainGivesTheSameBytes) {
    TempFolder scratch;
    fs::path card = scratch.path() / "card", beside = scratch.path() / "beside";
    test::RunResult made =
        test::Run({QUILLORY_BUILD_DIR "/tools/make_storage_card", card.string(), beside.string()});
    ASSERT_EQ(made.status, 0) << made.err;

    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
        if (!entry.is_regular_file())
            continue;
        fs::path relative = fs::relative(entry.path(), card);
        // Comparing inside EXPECT_TRUE makes a failure name the file without printing its bytes.
        EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(CARD / relative)) << relative;
        ++compared;
    }
    // The lower limit keeps a card with few or no files from passing on an empty comparison.
    EXPECT_GE(compared, 51);
    for (const char* name : {"star.bmp", "002.jpg"})
        EXPECT_TRUE(ReadBytes(beside / name) == ReadBytes(BIN / name)) << name;
}

TEST(BuiltinCovers, TenDifferentPicturesWithRealContent) {
    const std::size_t pixels = BUILTIN_COVER_SIZE * BUILTIN_COVER_SIZE;
    std::set<std::uint64_t> checksums;
    for (int k = 0; k < BUILTIN_COVER_COUNT; ++k) {
        SCOPED_TRACE(k);
        const unsigned short* cover = g_builtinCovers[k];
        ASSERT_NE(cover, nullptr);
        std::uint64_t hash = 14695981039346656037ull;
        std::map<unsigned short, std::size_t> histogram;
        for (std::size_t i = 0; i < pixels; ++i) {
            // An FNV-1a style hash that takes a whole pixel at each step. It depends on pixel
            // order, and the multiplication wraps by design.
            hash = (hash ^ cover[i]) * 1099511628211ull;
            ++histogram[cover[i]];
        }
        checksums.insert(hash);
        std::size_t commonest = 0;
        for (const auto& [colour, count] : histogram)
            commonest = std::max(commonest, count);
        EXPECT_GE(histogram.size(), 32u);
        EXPECT_LT(commonest, pixels * 4 / 5); // no picture is mostly one flat colour
    }
    // Equal pictures share a checksum and collapse in the set, so ten entries need ten different
    // covers.
    EXPECT_EQ(checksums.size(), 10u);
}
