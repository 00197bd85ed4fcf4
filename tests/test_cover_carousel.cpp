// The cover carousel: the ring's motion and selection over whole runs of Demo29 and Demo28, and
// the program run off screen, where the cover at the front of the ring must be the one the ring
// state puts there, showing its picture the right way up.
#include "data/builtin_covers.h"
#include "demos/cover_carousel.h"
#include "demos/frame_name.h"
#include "support/test_support.h"
#include "test_cover_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- the ring, frame by frame -------------------------------------------------------------

void ResetRing() {
    g_carouselAngle = g_carouselTargetAngle = g_carouselStep = 0.0f;
    g_carouselTurning = FALSE;
    g_carouselSelected = 0.0f;
    g_carouselPrevious = 10.0f;
    g_carouselFlip = 0.0f;
}

struct RingState {
    float angle, target, selected, previous;
    bool turning;
};

RingState Ring() {
    return {g_carouselAngle, g_carouselTargetAngle, g_carouselSelected, g_carouselPrevious,
            g_carouselTurning != FALSE};
}

// One run's ring updates, in the order each frame makes them. Returns the selected slot and the
// ring angle each frame was drawn with.
struct DrawnFrame {
    float selected, angle;
};
std::vector<DrawnFrame> RunRing(int frames, int selectionPeriod) {
    std::vector<DrawnFrame> drawn;
    for (int f = 0; f < frames; ++f) {
        drawn.push_back({g_carouselSelected, g_carouselAngle});
        TurnCarousel();
        if (f % selectionPeriod == 0)
            StepCarouselSelection();
    }
    return drawn;
}

constexpr int kDemo29Frames = 100, kDemo29Period = 20;
constexpr int kDemo28Frames = 1000, kDemo28Period = 50;

TEST(CarouselRing, Demo29FirstRunSelectsEachCoverInTurnAndStopsAtTheFront) {
    ResetRing();
    std::vector<DrawnFrame> drawn = RunRing(kDemo29Frames, kDemo29Period);
    // Frame 0 shows slot 0 unturned; each step selects the slot before and turns 36 degrees.
    const std::map<int, DrawnFrame> expected = {
        {0, {0, 0}},    {1, {9, 0}},    {10, {9, 18}},  {18, {9, 34}},  {19, {9, 36}},
        {20, {9, 36}},  {21, {8, 36}},  {39, {8, 72}},  {41, {7, 72}},  {59, {7, 108}},
        {61, {6, 108}}, {79, {6, 144}}, {81, {5, 144}}, {99, {5, 180}},
    };
    for (auto [frame, want] : expected) {
        EXPECT_EQ(drawn[frame].selected, want.selected) << "frame " << frame;
        EXPECT_EQ(drawn[frame].angle, want.angle) << "frame " << frame;
    }
    // Whenever the ring stands still, the selected slot is at the front.
    for (int f = 19; f < kDemo29Frames; f += 20)
        EXPECT_EQ(std::fmod(36.0f * drawn[f].selected + drawn[f].angle, 360.0f), 0.0f) << f;
}

TEST(CarouselRing, RunsContinueFromTheSharedState) {
    struct Run {
        int frames, period;
    };
    const Run demo29{kDemo29Frames, kDemo29Period}, demo28{kDemo28Frames, kDemo28Period};
    struct Case {
        const char* name;
        std::vector<Run> runs;
        RingState end;
    };
    const Case cases[] = {
        {"Demo29", {demo29}, {180, 180, 5, 6, false}},
        // The tenth step aims at 0: the ring turns from 324 to 360, which folds to 0, and stops.
        {"Demo29 twice", {demo29, demo29}, {0, 0, 0, 1, false}},
        // Twenty steps of 36 degrees: two whole turns, back where it began.
        {"Demo28", {demo28}, {0, 0, 0, 1, false}},
        {"Demo29, then Demo28", {demo29, demo28}, {180, 180, 5, 6, false}},
        {"Demo29 three times", {demo29, demo29, demo29}, {180, 180, 5, 6, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRing();
        for (const Run& run : c.runs)
            RunRing(run.frames, run.period);
        RingState end = Ring();
        EXPECT_EQ(end.angle, c.end.angle);
        EXPECT_EQ(end.target, c.end.target);
        EXPECT_EQ(end.selected, c.end.selected);
        EXPECT_EQ(end.previous, c.end.previous);
        EXPECT_EQ(end.turning, c.end.turning);
    }
}

TEST(CarouselRing, Demo28StepsEveryFiftyFramesAndRestsBetween) {
    ResetRing();
    std::vector<DrawnFrame> drawn = RunRing(kDemo28Frames, kDemo28Period);
    const std::map<int, float> selected = {{0, 0}, {1, 9}, {51, 8}, {451, 0}, {501, 9}, {999, 0}};
    for (auto [frame, slot] : selected)
        EXPECT_EQ(drawn[frame].selected, slot) << "frame " << frame;
    // From 18 frames after a step to the next step the ring stands still.
    for (int step = 0; step < kDemo28Frames; step += kDemo28Period)
        for (int f = step + 19; f <= step + kDemo28Period && f < kDemo28Frames; ++f)
            EXPECT_EQ(drawn[f].angle, drawn[step + 19].angle) << "frame " << f;
}

TEST(CarouselRing, TurningFoldsWholeTurnsAndStopsOnTheTarget) {
    struct Case {
        float angle, target, step;
        BOOL turning;
        float angleAfter;
        BOOL turningAfter;
    };
    const Case cases[] = {
        {34, 36, 2, TRUE, 36, FALSE},  {10, 36, 2, TRUE, 12, TRUE}, {358, 0, 2, TRUE, 0, FALSE},
        {-358, 0, -2, TRUE, 0, FALSE}, {358, 36, 2, TRUE, 0, TRUE}, {10, 36, 2, FALSE, 10, FALSE},
    };
    for (const Case& c : cases) {
        g_carouselAngle = c.angle;
        g_carouselTargetAngle = c.target;
        g_carouselStep = c.step;
        g_carouselTurning = c.turning;
        TurnCarousel();
        EXPECT_EQ(g_carouselAngle, c.angleAfter) << c.angle << " toward " << c.target;
        EXPECT_EQ(g_carouselTurning, c.turningAfter) << c.angle << " toward " << c.target;
    }
}

TEST(CarouselRing, FaceAngleCompletesAWholeTurn) {
    struct Case {
        int slot;
        float ring, face;
    };
    const Case cases[] = {
        {0, 0, 0}, {9, 36, 0}, {5, 180, 0}, {1, 0, 324}, {0, 180, 180}, {9, 54, -18}, {3, 2, 250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CarouselFaceAngle(c.slot, c.ring), c.face) << c.slot << " at " << c.ring;
}

// ---- the program, off screen --------------------------------------------------------------

test::RunResult RunDemos(const std::vector<std::string>& demos, const TempFolder& card,
                         const TempFolder& capture, const std::string& frames) {
    std::vector<std::string> args = {"--headless",         "--no-sleep", "--storage-card",
                                     card.path().string(), "--capture",  capture.path().string(),
                                     "--capture-frames",   frames};
    for (const std::string& demo : demos)
        args.insert(args.end(), {"--demo", demo});
    return test::RunQuillory(args);
}

// The carousel's orthographic box of +-10 on a 640 x 480 viewport, scaled by 2: 64 pixels across
// and 48 up per unit. The front cover of a stopped ring is turned only by the flip about its Y
// axis and the tilt of 30 degrees back about X.
struct FrontCover {
    double cosFlip, sinFlip;
    explicit FrontCover(double flipDegrees)
        : cosFlip(std::cos(flipDegrees * std::numbers::pi / 180)),
          sinFlip(std::sin(flipDegrees * std::numbers::pi / 180)) {}
    void ToScreen(double x, double y, double& px, double& py) const {
        const double cosTilt = std::cos(std::numbers::pi / 6);
        px = 320 + 64 * x * cosFlip;
        py = 240 + 48 * (cosTilt * y - 0.5 * x * sinFlip);
    }
    void FromScreen(double px, double py, double& x, double& y) const {
        const double cosTilt = std::cos(std::numbers::pi / 6);
        x = (px - 320) / 64 / cosFlip;
        y = ((py - 240) / 48 + 0.5 * x * sinFlip) / cosTilt;
    }
};

std::uint16_t To565(const std::uint8_t* rgb) {
    return static_cast<std::uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

bool Close565(std::uint16_t a, std::uint16_t b) {
    return std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs((a >> 5 & 63) - (b >> 5 & 63)) <= 1 &&
           std::abs((a & 31) - (b & 31)) <= 1;
}

// The share of the front cover's pixels that show built-in picture `picture`, counted where
// the picture is flat enough (5 x 5 texels alike) for filtering not to matter. Demo28's cover
// lies between y = -1 and 1 and its pictures are stored bottom row first, so texture row 0 is
// the bottom of the cover.
double BuiltinCoverMatch(const test::Image& image, const FrontCover& front, int picture) {
    const std::uint16_t* texels = g_builtinCovers[picture];
    const int n = BUILTIN_COVER_SIZE;
    int eligible = 0, matching = 0;
    for (int py = 180; py < 300; ++py) {
        for (int px = 240; px < 400; ++px) {
            double x, y;
            front.FromScreen(px + 0.5, py + 0.5, x, y);
            if (std::abs(x) > 0.85 || std::abs(y) > 0.85)
                continue;
            int column = static_cast<int>(std::floor((x + 1) / 2 * n));
            int row = static_cast<int>(std::floor((y + 1) / 2 * n));
            std::uint16_t texel = texels[row * n + column];
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx)
                    flat = texels[(row + dy) * n + column + dx] == texel;
            if (!flat)
                continue;
            ++eligible;
            if (Close565(To565(image.AtGl(px, py)), texel))
                ++matching;
        }
    }
    return eligible > 0 ? static_cast<double>(matching) / eligible : 0.0;
}

TEST(CarouselDemos, Demo28ShowsTheSelectedBuiltinCoverAtTheFront) {
    struct Case {
        const char* name;
        std::vector<std::string> demos;
        int frame;
        int slot;
        double flip;
    };
    const Case cases[] = {
        {"first frame", {"28"}, 0, 0, 0},
        // The flip stops at 363 degrees: 33 increments of 11 fit before the next step.
        {"slot 9, ring at rest", {"28"}, 45, 9, 363},
        {"last frame, ring back at the start", {"28"}, 999, 0, 363},
        // Demo29 left the ring at 180 with slot 5 selected and spun 19 times 11 degrees.
        {"after Demo29, first frame", {"29", "28"}, 0, 5, 209},
        {"after Demo29, ring at rest", {"29", "28"}, 40, 4, 363},
    };
    std::map<std::vector<std::string>, std::string> frames;
    for (const Case& c : cases)
        frames[c.demos] += (frames[c.demos].empty() ? "" : ",") + std::to_string(c.frame);
    TempFolder card;
    std::map<std::vector<std::string>, std::unique_ptr<TempFolder>> captures;
    for (auto& [demos, list] : frames) {
        captures[demos] = std::make_unique<TempFolder>();
        test::RunResult result = RunDemos(demos, card, *captures[demos], list);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Image image = test::ReadPng(captures[c.demos]->path() / FrameFileName(28, c.frame));
        ASSERT_FALSE(image.empty());
        FrontCover front(c.flip);
        double expected = BuiltinCoverMatch(image, front, c.slot);
        EXPECT_GT(expected, 0.95) << "slot " << c.slot << " is not at the front";
        for (int other = 0; other < BUILTIN_COVER_COUNT; ++other) {
            if (other != c.slot) {
                EXPECT_LT(BuiltinCoverMatch(image, front, other), expected - 0.3)
                    << "picture " << other;
            }
        }
        // Below the cover stands its mirror image, never the background.
        double px, py;
        front.ToScreen(0, -2, px, py);
        EXPECT_NE(To565(image.AtGl(static_cast<int>(px), static_cast<int>(py))), 0);
    }
}

// Demo29 loads its covers top row first and shows the upright copy above the mirror image,
// between y = 1 and 3.
int FrontTrack(const test::Image& image) {
    double px, py;
    FrontCover(0).ToScreen(0, 2, px, py);
    const std::uint8_t* p = image.AtGl(static_cast<int>(px), static_cast<int>(py));
    return covers::NearestTrack(p[0], p[1], p[2]);
}

TEST(CarouselDemos, Demo29ShowsTheNextTenTracksOnEachRun) {
    TempFolder card, capture;
    covers::WriteColourTracks(card.path(), 30);
    test::RunResult result = RunDemos({"29", "29"}, card, capture, "0,19,39,59,79,99");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // The first run loads tracks 0-9, the second 20-29; the front cover moves one slot back
    // each time the ring stops.
    const std::map<int, std::vector<int>> fronts = {
        {1, {0, 9, 8, 7, 6, 5}},
        {2, {25, 24, 23, 22, 21, 20}},
    };
    const int frames[] = {0, 19, 39, 59, 79, 99};
    for (const auto& [run, tracks] : fronts) {
        for (int k = 0; k < 6; ++k) {
            test::Image image = test::ReadPng(capture.path() / FrameFileName(29, frames[k], run));
            ASSERT_FALSE(image.empty());
            EXPECT_EQ(FrontTrack(image), tracks[k]) << RunName(29, run) << " frame " << frames[k];
        }
    }
}

// The tracks whose cover colour shows, exactly, on a good many of the frame's pixels.
std::set<int> TracksShown(const test::Image& image, int tracks) {
    std::map<int, int> pixels;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        const std::uint8_t* p = &image.rgb[i];
        int track = covers::NearestTrack(p[0], p[1], p[2]);
        test::Colour c = covers::TrackColour(track);
        if (std::abs(p[0] - c.r) <= 4 && std::abs(p[1] - c.g) <= 4 && std::abs(p[2] - c.b) <= 4)
            ++pixels[track];
    }
    std::set<int> shown;
    for (auto [track, count] : pixels)
        if (count >= 30 && track < tracks)
            shown.insert(track);
    return shown;
}

// A folder of the person's own with 13 tracks: the second run goes on from track 10 and wraps
// round to the first tracks, so the two runs show every cover between them.
TEST(CarouselDemos, Demo29OnAFolderOfOnesOwnShowsEveryTrackInTurn) {
    TempFolder card, capture;
    covers::WriteColourTracks(card.path(), 13);
    test::RunResult result = test::RunQuillory(
        {"--headless", "--no-sleep", "--storage-card", card.path().string(), "--music",
         covers::MusicFolder(card.path()).string(), "--capture", capture.path().string(),
         "--capture-frames", "0,19,39,59,79,99", "--demo", "29", "--demo", "29"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // The second run's slots hold tracks 10, 11, 12, 0, 1, ...: its front covers are those of
    // slots 5 down to 0.
    const std::map<int, std::vector<int>> fronts = {
        {1, {0, 9, 8, 7, 6, 5}},
        {2, {2, 1, 0, 12, 11, 10}},
    };
    const int frames[] = {0, 19, 39, 59, 79, 99};
    std::set<int> shown;
    for (const auto& [run, tracks] : fronts) {
        for (int k = 0; k < 6; ++k) {
            test::Image image = test::ReadPng(capture.path() / FrameFileName(29, frames[k], run));
            ASSERT_FALSE(image.empty());
            EXPECT_EQ(FrontTrack(image), tracks[k]) << RunName(29, run) << " frame " << frames[k];
            std::set<int> here = TracksShown(image, 13);
            shown.insert(here.begin(), here.end());
        }
    }
    EXPECT_EQ(shown.size(), 13u) << ::testing::PrintToString(shown);
}

TEST(CarouselDemos, Demo29ShowsCoversUpright) {
    TempFolder card, capture;
    std::filesystem::create_directories(covers::MusicFolder(card.path()));
    test::WriteFile(covers::MusicFolder(card.path()) / "quadrants.mp3",
                    covers::TrackWithCover(test::EncodePng(test::Quadrants(64, 64))));
    test::RunResult result = RunDemos({"29"}, card, capture, "0");
    ASSERT_EQ(result.status, 0) << result.err;
    test::Image image = test::ReadPng(capture.path() / FrameFileName(29, 0));
    ASSERT_FALSE(image.empty());
    // The picture's quadrants: red top left, green top right, blue bottom left, white bottom
    // right, with the top at y = 3.
    struct Quadrant {
        double x, y;
        int r, g, b;
    };
    for (Quadrant q : {Quadrant{-0.5, 2.5, 255, 0, 0}, Quadrant{0.5, 2.5, 0, 255, 0},
                       Quadrant{-0.5, 1.5, 0, 0, 255}, Quadrant{0.5, 1.5, 255, 255, 255}}) {
        double px, py;
        FrontCover(0).ToScreen(q.x, q.y, px, py);
        const std::uint8_t* p = image.AtGl(static_cast<int>(px), static_cast<int>(py));
        EXPECT_EQ(covers::NearestTrack(p[0], p[1], p[2]), covers::NearestTrack(q.r, q.g, q.b))
            << "at " << q.x << ", " << q.y;
    }
}

} // namespace
