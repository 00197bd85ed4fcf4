// Cover textures, loaded in this process on an off-screen context: which track each slot takes
// and where the index ends, what a slot without a picture shows, and that a texture holds the
// picture exactly as decoded, top row first. Textures are read back by drawing them pixel for
// pixel, so every texel comes back unfiltered.
#include "demos/cover_textures.h"
#include "music/track_list.h"
#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "support/offscreen_gl.h"
#include "support/test_support.h"
#include "test_cover_card.h"
#include "toolkit/image_decode.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Texels = std::vector<std::uint16_t>;

// The texture drawn over a size x size viewport, each pixel centre on a texel centre; row 0 of
// the result is the texture's first row (t = 0). Back to RGB565 by truncation, which undoes
// GL's widening of 5 and 6 bits to 8 exactly.
Texels ReadTexture(GLuint texture, int size) {
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glViewport(0, 0, size, size);
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Texels texels(static_cast<std::size_t>(size) * size);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint16_t>((rgba[i * 4] >> 3) << 11 |
                                               (rgba[i * 4 + 1] >> 2) << 5 | rgba[i * 4 + 2] >> 3);
    return texels;
}

Texels NoCoverCard(int size) {
    Texels card(static_cast<std::size_t>(size) * size);
    DrawNoCoverCard(card.data(), size);
    return card;
}

// The shared factory and a track list over the music folder of `card`, as the demos set them up.
class CoverTextures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ready()) << "no off-screen GL context";
        test::ForgetImagingLeftovers();
        SetStorageCardFolder(card_.path());
        std::filesystem::create_directories(covers::MusicFolder(card_.path()));
        CreateSharedImagingFactory();
        ASSERT_NE(g_imagingFactory, nullptr);
        glGenTextures(COVER_SLOT_COUNT, textures_);
    }
    void TearDown() override {
        DestroyTrackList();
        if (g_imagingFactory != nullptr)
            g_imagingFactory->Release();
        g_imagingFactory = nullptr;
        CoUninitialize();
        SetStorageCardFolder({});
    }
    void ScanMusicFolder() {
        DestroyTrackList();
        ASSERT_EQ(CreateTrackList(), 1);
        SetTrackFilter(kMusicFilter);
        ASSERT_EQ(ScanTrackFolder(kMusicFolder, 1), 1);
    }
    void WriteTrack(const std::string& name, const test::ByteVector& bytes) {
        std::filesystem::create_directories(covers::MusicFolder(card_.path()));
        test::WriteFile(covers::MusicFolder(card_.path()) / name, bytes);
    }
    // After every batch: no image, no bitmap, no cover bytes; only the factory lives on.
    void ExpectNothingLeftBehind() {
        EXPECT_EQ(g_decodedImage, nullptr);
        EXPECT_EQ(g_coverData, nullptr);
        EXPECT_EQ(g_coverSize, 0);
        EXPECT_EQ(ImagingLiveObjectCount(), 1);
    }

    test::OffscreenGl gl_{256, {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8}};
    TempFolder card_;
    GLuint textures_[COVER_SLOT_COUNT] = {};
};

TEST_F(CoverTextures, SlotsTakeConsecutiveTracksAndTheIndexMovesOn) {
    struct Case {
        const char* name;
        int tracks;
        int start;
        bool wrap;
        int size;
        std::vector<int> slots;
        int end;
    };
    const Case cases[] = {
        {"cover flow over 3 tracks", 3, 0, true, 256, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}, 1},
        {"cover flow's second batch of 15",
         15,
         10,
         true,
         256,
         {10, 11, 12, 13, 14, 0, 1, 2, 3, 4},
         5},
        {"carousel at 20 of 100",
         100,
         20,
         false,
         128,
         {20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
         30},
        // Past the end the path buffer keeps the last track found, so its cover repeats.
        {"carousel running past the end",
         12,
         8,
         false,
         128,
         {8, 9, 10, 11, 11, 11, 11, 11, 11, 11},
         18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(covers::MusicFolder(card_.path()));
        covers::WriteColourTracks(card_.path(), c.tracks);
        ScanMusicFolder();
        ASSERT_EQ(GetTrackCount(), c.tracks);

        int index = c.start;
        LoadCoverTextures(textures_, c.size, index, c.wrap);
        EXPECT_EQ(index, c.end);
        for (int k = 0; k < COVER_SLOT_COUNT; ++k) {
            Texels texels = ReadTexture(textures_[k], c.size);
            // Solid covers: any texel will do, the middle one as well as the corner.
            EXPECT_EQ(covers::NearestTrack565(texels[texels.size() / 2 + c.size / 2]),
                      c.slots[k] % 63)
                << "slot " << k;
            EXPECT_EQ(texels.front(), texels[texels.size() / 2 + c.size / 2]) << "slot " << k;
        }
        ExpectNothingLeftBehind();
    }
}

TEST_F(CoverTextures, SlotsWithoutAPictureShowTheNoCoverCard) {
    test::ByteVector png = covers::SolidPng(covers::TrackColour(0));
    test::ByteVector damaged(png.begin(), png.begin() + 33); // signature and header, no data
    damaged.resize(png.size(), 0);
    WriteTrack("0 cover.mp3", covers::TrackWithCover(png));
    WriteTrack("1 no tag.mp3", covers::TrackWithoutTag());
    WriteTrack("2 no picture.mp3", covers::TrackWithoutCover());
    WriteTrack("3 damaged picture.mp3", covers::TrackWithCover(damaged));
    WriteTrack("4 picture of another kind.mp3", covers::TrackWithCover(png, "image/gif"));

    struct Case {
        const char* name;
        bool emptyFolder;
        std::vector<bool> card; // per slot: the no-cover card, else track 0's colour
    };
    const Case cases[] = {
        {"five tracks, one with a usable cover",
         false,
         {false, true, true, true, true, false, true, true, true, true}},
        {"no tracks at all", true, std::vector<bool>(COVER_SLOT_COUNT, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyFolder)
            std::filesystem::remove_all(covers::MusicFolder(card_.path()));
        ScanMusicFolder();
        for (int size : {128, 256}) {
            SCOPED_TRACE("size " + std::to_string(size));
            const Texels card = NoCoverCard(size);
            int index = 0;
            LoadCoverTextures(textures_, size, index, true);
            for (int k = 0; k < COVER_SLOT_COUNT; ++k) {
                Texels texels = ReadTexture(textures_[k], size);
                if (c.card[k])
                    EXPECT_TRUE(texels == card) << "slot " << k << " is not the no-cover card";
                else
                    EXPECT_EQ(covers::NearestTrack565(texels[0]), 0) << "slot " << k;
            }
            ExpectNothingLeftBehind();
        }
    }
}

// A cover the slot cannot show is named with its track, whether its bytes are damaged, its frame
// is over the tag reader's limit or the file ends inside it; a track whose picture would not have
// been the cover anyway is no loss to speak of.
TEST_F(CoverTextures, ACoverThatCannotBeShownIsNamedWithItsTrack) {
    test::ByteVector png = covers::SolidPng(covers::TrackColour(0));
    test::ByteVector damaged(png.begin(), png.begin() + 33);
    damaged.resize(png.size(), 0);
    test::ByteVector huge = png;
    huge.resize(TAG_FRAME_LIMIT, 0);
    test::ByteVector cut = covers::TrackWithCover(png);
    cut.resize(cut.size() - 64 - 10); // the audio and the picture's last bytes
    WriteTrack("0 cover.mp3", covers::TrackWithCover(png));
    WriteTrack("1 damaged.mp3", covers::TrackWithCover(damaged));
    WriteTrack("2 huge.mp3", covers::TrackWithCover(huge));
    WriteTrack("3 cut.mp3", cut);
    WriteTrack("4 huge gif.mp3", covers::TrackWithCover(huge, "image/gif"));
    ScanMusicFolder();
    ::testing::internal::CaptureStderr();
    int index = 0;
    LoadCoverTextures(textures_, 128, index, true);
    std::vector<std::string> lines = test::Lines(::testing::internal::GetCapturedStderr());
    ExpectNothingLeftBehind();

    const std::string folder = covers::MusicFolder(card_.path()).string() + "/";
    const std::string advice =
        "; the track is shown with a blank card; replace the picture in its tag to see it";
    const std::string frame = "its tag frame of ";
    const std::vector<std::string> once = {
        "quillory: the cover picture in " + folder + "1 damaged.mp3 (" +
            std::to_string(damaged.size()) + " bytes): ",
        "quillory: the cover picture in " + folder + "2 huge.mp3: " + frame +
            std::to_string(TAG_FRAME_LIMIT + 13) + " bytes is larger than the " +
            std::to_string(TAG_FRAME_LIMIT - 1) + " bytes the tag reader takes" + advice,
        "quillory: the cover picture in " + folder + "3 cut.mp3: the file ends inside " + frame +
            std::to_string(png.size() + 13) + " bytes" + advice,
    };
    // Ten slots over five tracks: each track twice.
    ASSERT_EQ(lines.size(), 2 * once.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(once[i % once.size()], 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(advice)) << lines[i];
    }
}

// The card reads as a card: dark at the corners and the spindle hole, a lighter disc around a
// lighter label.
TEST(NoCoverCard, IsADarkCardWithALighterDisc) {
    for (int size : {128, 256}) {
        Texels card = NoCoverCard(size);
        auto at = [&](double fx, double fy) {
            return card[static_cast<std::size_t>(fy * size) * size +
                        static_cast<std::size_t>(fx * size)];
        };
        auto grey = [](std::uint16_t pixel) { return pixel >> 11; };
        EXPECT_EQ(at(0, 0), at(0.99, 0.99));
        EXPECT_EQ(at(0.5, 0.5), at(0, 0)); // the hole
        EXPECT_GT(grey(at(0.5, 0.25)), grey(at(0, 0)));
        EXPECT_GT(grey(at(0.5, 0.4)), grey(at(0.5, 0.25)));
        EXPECT_EQ(at(0.5, 0.25), at(0.25, 0.5));
    }
}

TEST_F(CoverTextures, TexturesHoldThePictureAsDecodedTopRowFirst) {
    // Red, green, blue and white quadrants, and not the texture's size.
    test::RgbaPicture picture = test::Quadrants(300, 240);
    struct Case {
        const char* name;
        test::ByteVector bytes;
        std::string mime;
    };
    const Case cases[] = {
        {"PNG", test::EncodePng(picture), "image/png"},
        {"JPEG", test::EncodeJpeg(picture), "image/jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(covers::MusicFolder(card_.path()));
        WriteTrack("only.mp3", covers::TrackWithCover(c.bytes, c.mime));
        test::WriteFile(card_.path() / "picture", c.bytes);
        ScanMusicFolder();
        for (int size : {128, 256}) {
            SCOPED_TRACE("size " + std::to_string(size));
            Texels decoded(static_cast<std::size_t>(size) * size);
            ASSERT_EQ(DecodeImageToRGB565(u"\\SD Card\\picture", decoded.data(), size, size), 1);
            int index = 0;
            LoadCoverTextures(textures_, size, index, true);
            Texels texels = ReadTexture(textures_[0], size);
            EXPECT_TRUE(texels == decoded) << "the texture is not the decoded picture";
            // Row 0 is the top of the picture: red on the left, green on the right.
            auto at = [&](int row, int column) { return texels[row * size + column]; };
            int near = size / 4, far = size * 3 / 4;
            EXPECT_EQ(covers::NearestTrack565(at(near, near)), covers::NearestTrack(255, 0, 0));
            EXPECT_EQ(covers::NearestTrack565(at(near, far)), covers::NearestTrack(0, 255, 0));
            EXPECT_EQ(covers::NearestTrack565(at(far, near)), covers::NearestTrack(0, 0, 255));
            EXPECT_EQ(covers::NearestTrack565(at(far, far)), covers::NearestTrack(255, 255, 255));
            ExpectNothingLeftBehind();
        }
    }
}

TEST(PackCoverRows, PacksPaddedAndBottomUpRows) {
    constexpr int kSize = 4;
    // Source rows hold 100 * row + column, with two pixels of padding after each row.
    constexpr int kPadded = kSize + 2;
    std::uint16_t source[kSize * kPadded];
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kPadded; ++column)
            source[row * kPadded + column] =
                static_cast<std::uint16_t>(column < kSize ? 100 * row + column : 0xDEAD);
    struct Case {
        const char* name;
        const void* first; // the row to become row 0
        long stride;
        bool reversed;
    };
    const Case cases[] = {
        {"padded rows", source, 2L * kPadded, false},
        {"bottom-up rows", source + (kSize - 1) * kPadded, -2L * kPadded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t packed[kSize * kSize + 1];
        packed[kSize * kSize] = 0xBEEF;
        PackCoverRows(c.first, c.stride, kSize, packed);
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column)
                EXPECT_EQ(packed[row * kSize + column],
                          100 * (c.reversed ? kSize - 1 - row : row) + column);
        EXPECT_EQ(packed[kSize * kSize], 0xBEEF);
    }
}

} // namespace
