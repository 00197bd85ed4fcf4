// The cover flow: which slots a centre draws and how strongly their mirror images show, where
// each cover stands, and the program run off screen, where the centre cover of every step must
// be the track the batches put in that slot, shown the right way round.
#include "demos/cover_flow.h"
#include "demos/frame_name.h"
#include "support/test_support.h"
#include "test_cover_card.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(CoverFlowLayout, EachCentreDrawsTheSlotsWithinSevenAndStressesOnlyAFullReach) {
    struct Case {
        int centre;
        int first, end;
        int strong; // the slot whose mirror image has alpha 0.5, or -1
    };
    const Case cases[] = {
        {0, 0, 8, 7},   {1, 0, 9, 8},   {2, 0, 10, 9}, {3, 0, 10, -1}, {4, 0, 10, -1},
        {5, 0, 10, -1}, {6, 0, 10, -1}, {7, 0, 10, 0}, {8, 1, 10, 1},  {9, 2, 10, 2},
    };
    for (const Case& c : cases) {
        int first = -1, end = -1;
        CoverFlowSlotWindow(c.centre, first, end);
        EXPECT_EQ(first, c.first) << "centre " << c.centre;
        EXPECT_EQ(end, c.end) << "centre " << c.centre;
        for (int slot = first; slot < end; ++slot)
            EXPECT_EQ(PlaceCoverFlowSlot(slot, c.centre).alpha, slot == c.strong ? 0.5f : 0.1f)
                << "centre " << c.centre << ", slot " << slot;
    }
}

TEST(CoverFlowLayout, CoversStandPackedAndTurnedTowardTheCentre) {
    struct Case {
        int offset; // slot - centre
        GLfixed x, z;
        float turn;
    };
    const Case cases[] = {
        {0, 0, 98304, 0},
        {1, 94029, 0, -50.488258f},
        {-1, -94029, 0, 50.488258f},
        {2, 122523, 0, -50.488258f},
        {-4, -179511, 0, 50.488258f},
        {7, 264993, 0, -50.488258f},
        {-7, -264993, 0, 50.488258f},
    };
    for (const Case& c : cases) {
        int centre = c.offset < 0 ? 9 : 0;
        CoverFlowPlacement place = PlaceCoverFlowSlot(centre + c.offset, centre);
        EXPECT_EQ(place.x, c.x) << "offset " << c.offset;
        EXPECT_EQ(place.z, c.z) << "offset " << c.offset;
        EXPECT_FLOAT_EQ(place.turn, c.turn) << "offset " << c.offset;
    }
}

// ---- the program, off screen --------------------------------------------------------------

// The centre cover of the flow: 1.5 in front of the others, seen from (0, 0.1, 7.35) through
// the frustum SetPerspective(45, 4/3, 1, 300) makes: right 36193 and top 27145 at near 65536.
void CentreCoverToScreen(double x, double y, double& px, double& py) {
    const double depth = 7.35 - 1.5, right = 36193 / 65536.0, top = 27145 / 65536.0;
    px = 320 + 320 * (x / depth / right);
    py = 240 + 240 * ((y + 0.1) / depth / top);
}

const std::uint8_t* CentreCoverPixel(const test::Image& image, double x, double y) {
    double px, py;
    CentreCoverToScreen(x, y, px, py);
    return image.AtGl(static_cast<int>(px), static_cast<int>(py));
}

TEST(CoverFlowDemo, CentresWalkTwoBatchesOfTheNextTracks) {
    // Every step draws ten frames with one centre: 9 steps of the first batch (centres 5 to 9
    // and 0 to 3), then 10 of the second (5 to 9, 0 to 4), each batch starting again at 5.
    struct Case {
        const char* name;
        int tracks;
        std::vector<std::vector<int>> runs; // per run, the centre cover's track at every step
    };
    const Case cases[] = {
        // Slots 0,1,2,0,1,2,0,1,2,0, then the index goes on from 1.
        {"3 tracks", 3, {{2, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 1, 1, 2, 0, 1, 2}}},
        // Tracks 0-9, then 10-14 and 0-4; the next run starts at 5.
        {"15 tracks, two runs",
         15,
         {{5, 6, 7, 8, 9, 0, 1, 2, 3, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14},
          {10, 11, 12, 13, 14, 5, 6, 7, 8, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder card, capture;
        covers::WriteColourTracks(card.path(), c.tracks);
        std::string frames;
        for (int step = 0; step < 19; ++step)
            frames += std::to_string(step * 10 + 5) + ",";
        frames += "189,190";
        std::vector<std::string> args = {"--headless",       "--no-sleep",
                                         "--storage-card",   card.path().string(),
                                         "--capture",        capture.path().string(),
                                         "--capture-frames", frames};
        for (std::size_t run = 0; run < c.runs.size(); ++run)
            args.insert(args.end(), {"--demo", "30"});
        test::RunResult result = test::RunQuillory(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");

        for (std::size_t run = 0; run < c.runs.size(); ++run) {
            int number = static_cast<int>(run) + 1;
            std::string name = RunName(30, number);
            for (int step = 0; step < 19; ++step) {
                test::Image image =
                    test::ReadPng(capture.path() / FrameFileName(30, step * 10 + 5, number));
                ASSERT_FALSE(image.empty());
                const std::uint8_t* p = CentreCoverPixel(image, 0, 0);
                EXPECT_EQ(covers::NearestTrack(p[0], p[1], p[2]), c.runs[run][step])
                    << name << ", step " << step;
            }
            // 190 frames: 0 to 189.
            EXPECT_TRUE(std::filesystem::exists(capture.path() / FrameFileName(30, 189, number)));
            EXPECT_FALSE(std::filesystem::exists(capture.path() / FrameFileName(30, 190, number)));
        }
    }
}

// An asymmetric cover: the picture's left half must stay on the viewer's left, on the cover and
// on its faint mirror image below it (upside down there, so its bottom row meets the cover's).
TEST(CoverFlowDemo, CoversShowTheRightWayRound) {
    TempFolder card, capture;
    std::filesystem::create_directories(covers::MusicFolder(card.path()));
    test::WriteFile(covers::MusicFolder(card.path()) / "quadrants.mp3",
                    covers::TrackWithCover(test::EncodePng(test::Quadrants(64, 64))));
    test::RunResult result = test::RunQuillory(
        {"--headless", "--no-sleep", "--storage-card", card.path().string(), "--capture",
         capture.path().string(), "--capture-frames", "0", "--demo", "30"});
    ASSERT_EQ(result.status, 0) << result.err;
    test::Image image = test::ReadPng(capture.path() / FrameFileName(30, 0));
    ASSERT_FALSE(image.empty());
    // Red top left, green top right, blue bottom left, white bottom right in the picture.
    struct Quadrant {
        double x, y;
        int r, g, b;
    };
    for (Quadrant q : {Quadrant{-0.5, 0.5, 255, 0, 0}, Quadrant{0.5, 0.5, 0, 255, 0},
                       Quadrant{-0.5, -0.5, 0, 0, 255}, Quadrant{0.5, -0.5, 255, 255, 255}}) {
        const std::uint8_t* p = CentreCoverPixel(image, q.x, q.y);
        EXPECT_EQ(covers::NearestTrack(p[0], p[1], p[2]), covers::NearestTrack(q.r, q.g, q.b))
            << "cover at " << q.x << ", " << q.y;
    }
    // The mirror image over black, weighted by 0.1: blue then white just below the cover, red
    // then green at its far edge.
    for (Quadrant q : {Quadrant{-0.5, -1.5, 0, 0, 255}, Quadrant{0.5, -1.5, 255, 255, 255},
                       Quadrant{-0.5, -2.5, 255, 0, 0}, Quadrant{0.5, -2.5, 0, 255, 0}}) {
        const std::uint8_t* p = CentreCoverPixel(image, q.x, q.y);
        const int expected[3] = {q.r / 10, q.g / 10, q.b / 10};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], expected[c], 4)
                << "mirror image at " << q.x << ", " << q.y << ", channel " << c;
    }
}

// --music points the cover demos at any folder, without the storage card's folder name; the
// card's own music is then left alone. An empty folder is said to be empty, and the demo runs.
TEST(CoverFlowDemo, MusicOptionNamesTheFolderToRead) {
    TempFolder card, music, empty, capture;
    covers::WriteColourTracks(card.path(), 20);
    std::filesystem::create_directories(music.path() / "disc 2");
    for (int track = 0; track < 3; ++track)
        test::WriteFile(music.path() / (track < 2 ? "" : "disc 2") /
                            ("track" + std::to_string(track) + ".mp3"),
                        covers::TrackWithCover(covers::SolidPng(covers::TrackColour(40 + track))));

    // Three tracks: the slots take 0, 1, 2, 0, 1, 2, ..., so the first centre, slot 5, is the
    // third, found in the sub-folder.
    test::RunResult result =
        test::RunQuillory({"--headless", "--no-sleep", "--storage-card", card.path().string(),
                           "--music", music.path().string(), "--capture", capture.path().string(),
                           "--capture-frames", "5", "--demo", "30"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    test::Image image = test::ReadPng(capture.path() / FrameFileName(30, 5));
    ASSERT_FALSE(image.empty());
    const std::uint8_t* p = CentreCoverPixel(image, 0, 0);
    EXPECT_EQ(covers::NearestTrack(p[0], p[1], p[2]), 42);

    result = test::RunQuillory({"--headless", "--no-sleep", "--music", empty.path().string(),
                                "--capture", capture.path().string(), "--capture-frames", "last",
                                "--demo", "30"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "quillory: no music files (mp3, wma, ogg, flac, wav) in " +
                              empty.path().string() +
                              " or its sub-folders; the covers stay blank. Give a folder of "
                              "music with --music DIR\n");
    EXPECT_TRUE(std::filesystem::exists(capture.path() / FrameFileName(30, 189)));
}

} // namespace
