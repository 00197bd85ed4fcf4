// Measuring: the frame-time report's figures and its refusals, the gallery, and validation
// against the reference frames kept in the repository.
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "demos/run_report.h"
#include "launcher/frame_check.h"
#include "launcher/gallery.h"
#include "platform/png_file.h"
#include "support/test_support.h"
#include "support/text_file.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// FigureFrameTimes takes nanoseconds and answers in milliseconds. The unsorted rows show that
// order does not matter. An even count takes the mean of the two middle frames, so {4, 1} gives
// 2.5, while the 95th percentile is a real frame: for three frames the rank is ceil(2.85) = 3, the
// largest.
TEST(FrameFigures, MedianAndNearestRankPercentile) {
    struct Case {
        std::vector<long long> ms;
        double min, median, p95, max;
    };
    const Case cases[] = {
        {{7}, 7, 7, 7, 7},
        {{4, 1}, 1, 2.5, 4, 4},
        {{3, 1, 2}, 1, 2, 3, 3},
        // 20 frames: the 19th smallest is the first that 95% do not exceed.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, 10.5, 19, 20},
        // 21 frames: rank ceil(19.95) = 20.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 100},
         1,
         11,
         20,
         100},
    };
    for (const Case& c : cases) {
        std::vector<long long> ns;
        for (long long ms : c.ms)
            ns.push_back(ms * 1000000);
        FrameFigures f = FigureFrameTimes(ns.data(), static_cast<int>(ns.size()));
        SCOPED_TRACE(c.ms.size());
        EXPECT_EQ(f.count, static_cast<int>(c.ms.size()));
        EXPECT_DOUBLE_EQ(f.minMs, c.min);
        EXPECT_DOUBLE_EQ(f.medianMs, c.median);
        EXPECT_DOUBLE_EQ(f.p95Ms, c.p95);
        EXPECT_DOUBLE_EQ(f.maxMs, c.max);
    }
    // No frames at all is valid input: a null pointer with a count of zero must come back as an
    // empty result.
    EXPECT_EQ(FigureFrameTimes(nullptr, 0).count, 0);
}

// A 200 x 120 scene: a grey background, a lit-looking gradient square, a thin bright line and a
// fine checker, the kinds of detail validation has to keep.
Picture Scene() {
    Picture p{200, 120, std::vector<std::uint8_t>(200 * 120 * 3)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            int r = 40, g = 40, b = 48;
            // Red climbs from 60 to 178 across the square and green from 30 to 89 down it, so the
            // picture is symmetric neither left to right nor between channels. The mirrored and
            // swapped cases depend on that.
            if (x >= 30 && x < 90 && y >= 20 && y < 80)
                r = 60 + 2 * (x - 30), g = 30 + (y - 20), b = 90;
            // Integer division makes 3-pixel squares: at y = 30, x = 120 gives 40 + 10, even, so
            // 60, and x = 123 gives 41 + 10, odd, so 220.
            if (x >= 120 && x < 180 && y >= 30 && y < 90)
                r = g = b = ((x / 3 + y / 3) % 2) ? 220 : 60;
            // A single row of 160 pixels, under 1% of the 24000, yet losing it has to fail the
            // comparison.
            if (y == 100 && x >= 20 && x < 180)
                r = g = b = 250;
            px[0] = static_cast<std::uint8_t>(r);
            px[1] = static_cast<std::uint8_t>(g);
            px[2] = static_cast<std::uint8_t>(b);
        }
    return p;
}

// The picture comes in by value, so the caller's stays as it was. The change is applied in place,
// pixel by pixel, so a change that reads other pixels must take them from the original: in the
// copy, those already visited have been overwritten.
template <class F> Picture Changed(Picture p, F change) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            change(p, x, y, &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3]);
    return p;
}

// A picture with a few pixels set to one colour, listed as x, y pairs.
Picture WithPixels(Picture p, std::initializer_list<std::pair<int, int>> pixels,
                   std::uint8_t value = 255) {
    for (auto [x, y] : pixels)
        std::fill_n(&p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3], 3, value);
    return p;
}

TEST(FrameCheck, AbsorbsDriverRoundingButCatchesWrongPictures) {
    const Picture reference = Scene();
    auto shifted = [&](int dx) {
        return Changed(reference, [&, dx](Picture&, int x, int y, std::uint8_t* px) {
            const std::uint8_t* from = &reference.rgb[(y * 200 + std::clamp(x - dx, 0, 199)) * 3];
            std::copy_n(from, 3, px);
        });
    };
    auto lighter = [&](int levels) {
        return Changed(reference, [levels](Picture&, int, int, std::uint8_t* px) {
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<std::uint8_t>(std::clamp(px[c] + levels, 0, 255));
        });
    };
    std::vector<std::pair<int, int>> scattered;
    for (int i = 0; i < kMaxSpecks + 1; ++i)
        scattered.push_back({5 + (i % 8) * 20, 5 + (i / 8) * 3});
    Picture manySpecks = reference;
    for (auto [x, y] : scattered)
        manySpecks = WithPixels(manySpecks, {{x, y}});
    struct Case {
        const char* what;
        Picture frame;
        bool matches;
    };
    const Case cases[] = {
        {"the same", reference, true},
        {"every edge a pixel to the right", shifted(1), true},
        {"every edge half a pixel over (in-between shades)",
         Changed(reference,
                 [&](Picture&, int x, int y, std::uint8_t* px) {
                     const std::uint8_t* a = &reference.rgb[(y * 200 + x) * 3];
                     const std::uint8_t* b = &reference.rgb[(y * 200 + std::max(0, x - 1)) * 3];
                     for (int c = 0; c < 3; ++c)
                         px[c] = static_cast<std::uint8_t>((a[c] + b[c] + 1) / 2);
                 }),
         true},
        {"shades up to 4 levels off",
         Changed(reference,
                 [](Picture&, int x, int y, std::uint8_t* px) {
                     int step = (x * 7 + y * 13) % 9 - 4;
                     for (int c = 0; c < 3; ++c)
                         px[c] = static_cast<std::uint8_t>(std::clamp(px[c] + step, 0, 255));
                 }),
         true},
        {"a lone pixel lit in the background", WithPixels(reference, {{10, 10}}), true},
        {"three lone pixels in a row", WithPixels(reference, {{10, 10}, {11, 10}, {12, 10}}), true},
        // The colour a sample a pixel over may take at a textured edge: the texture's far side.
        {"a new colour along the square's edge",
         Changed(reference,
                 [](Picture&, int x, int y, std::uint8_t* px) {
                     if (x >= 30 && x < 90 && y == 20)
                         px[0] = 250, px[1] = 0, px[2] = 250;
                 }),
         true},
        {"every edge two pixels to the right", shifted(2), false},
        {"8 levels lighter everywhere", lighter(8), false},
        {"a 2 x 2 patch in the background",
         WithPixels(reference, {{10, 10}, {11, 10}, {10, 11}, {11, 11}}), false},
        {"four pixels in a row in the background",
         WithPixels(reference, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}), false},
        {"more lone pixels than a rasteriser's slivers make", manySpecks, false},
        {"mirrored (a wrong transform)",
         Changed(reference,
                 [&](Picture&, int x, int y, std::uint8_t* px) {
                     std::copy_n(&reference.rgb[(y * 200 + 199 - x) * 3], 3, px);
                 }),
         false},
        {"a quarter darker (a wrong light)",
         Changed(reference,
                 [](Picture&, int, int, std::uint8_t* px) {
                     for (int c = 0; c < 3; ++c)
                         px[c] = static_cast<std::uint8_t>(px[c] * 3 / 4);
                 }),
         false},
        {"red and blue swapped (a wrong texture format)",
         Changed(reference, [](Picture&, int, int, std::uint8_t* px) { std::swap(px[0], px[2]); }),
         false},
        {"the thin line missing",
         Changed(reference,
                 [](Picture&, int x, int y, std::uint8_t* px) {
                     if (y == 100 && x >= 20 && x < 180)
                         px[0] = 40, px[1] = 40, px[2] = 48;
                 }),
         false},
        {"half blended into grey (a wrong blend or fog)",
         Changed(reference,
                 [](Picture&, int, int, std::uint8_t* px) {
                     for (int c = 0; c < 3; ++c)
                         px[c] = static_cast<std::uint8_t>((px[c] + 128) / 2);
                 }),
         false},
    };
    for (const Case& c : cases) {
        // Either way round: what one picture lacks counts as what the other has too much of.
        for (bool swapped : {false, true}) {
            FrameDifference d =
                swapped ? CompareFrames(reference, c.frame) : CompareFrames(c.frame, reference);
            EXPECT_EQ(FrameMatches(d), c.matches)
                << c.what << (swapped ? " (swapped)" : "") << ": " << d.offPixels << " off in "
                << d.patches << " patches, " << d.visiblePatches << " visible (largest "
                << d.largestPatch << "), " << d.specks << " specks, max " << d.maxDifference;
        }
    }
    Picture smaller{100, 60, std::vector<std::uint8_t>(100 * 60 * 3)};
    EXPECT_TRUE(CompareFrames(smaller, reference).sizesDiffer);
}

TEST(FrameCheck, ShrinksByTheRoundedMeanOfEachBlock) {
    Picture p{5, 2, {}};
    // Two 2 x 2 blocks and a column that fills no block.
    for (int v : {0, 1, 10, 11, 99, 2, 3, 12, 14, 99})
        for (int c = 0; c < 3; ++c)
            p.rgb.push_back(static_cast<std::uint8_t>(v + c));
    // Each channel is its pixel's value plus 0, 1 or 2, so mixing channels would show: the first
    // block's means are 1.5, 2.5 and 3.5, giving 2, 3 and 4. The 99s would show if the leftover
    // column leaked into a block; 5 / 2 leaves a width of 2.
    Picture small = ShrinkPicture(p, 2);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    // (0+1+2+3)/4 = 1.5 rounds to 2; (10+11+12+14)/4 = 11.75 rounds to 12.
    EXPECT_EQ(small.rgb, (std::vector<std::uint8_t>{2, 3, 4, 12, 13, 14}));
}

// A bad command line exits with status 2, apart from the 1 that the tests below expect when a run
// itself fails. The cases cover a wrong file extension, a missing value, and options that clash or
// lack the one they depend on.
TEST(MeasuringOptions, RefuseWhatCannotGoTogether) {
    const std::vector<std::string> cases[] = {
        {"--report", "frames.txt"},
        {"--report"},
        {"--gallery", "sheet.jpg"},
        {"--validate", "--capture", "/tmp"},
        {"--validate", "--gallery", "sheet.png"},
        {"--gallery", "sheet.png", "--report", "r.json"},
        {"--references", "/tmp"},
        {"--make-references", "/tmp/x", "--interactive"},
    };
    for (const auto& args : cases) {
        test::RunResult result = test::RunQuillory(args);
        EXPECT_EQ(result.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(result.err.rfind("quillory: ", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(RunReport, AReportThatCannotBeWrittenStopsBeforeAnyDemo) {
    TempFolder dir;
    fs::create_directory(dir.path() / "folder.json");
    const std::pair<fs::path, const char*> cases[] = {
        {dir.path() / "missing" / "report.json", "does not exist"},
        {dir.path() / "folder.json", "it is a folder"},
    };
    for (const auto& [file, why] : cases) {
        test::RunResult result = test::RunQuillory(
            {"--headless", "--no-sleep", "--demo", "1", "--report", file.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The folder made above is still the only entry: the refusal neither created the missing
    // folder nor left a partial report behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder.json"));
}

// Demo29's gallery frame is 30: its cell must be that frame, each 4 x 4 block averaged. Demo28,
// rendered just before it, turns the ring Demo29 also turns; its cell is still the frame of a run
// of its own.
TEST(Gallery, IsTheSameEveryTimeAndEachCellIsItsDemosFrame) {
    TempFolder dir;
    std::vector<std::string> demos = {"--demo", "28", "--demo", "29"};
    auto run = [&](const char* name) {
        std::vector<std::string> args = demos;
        args.push_back("--gallery");
        args.push_back((dir.path() / name).string());
        test::RunResult result = test::RunQuillory(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
    };
    run("first.png");
    run("second.png");
    std::string first = test::ReadText(dir.path() / "first.png");
    // Two empty strings would also compare equal, so the comparison below means something only
    // once the first file is known to have content.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == test::ReadText(dir.path() / "second.png"));

    test::RunResult capture =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "29", "--capture",
                           dir.path().string(), "--capture-frames", "30"});
    ASSERT_EQ(capture.status, 0) << capture.err;
    test::Image frame = test::ReadPng(dir.path() / FrameFileName(29, 30));
    test::Image sheet = test::ReadPng(dir.path() / "first.png");
    // The sums below step through the frame with a fixed row width of 800, so any other width has
    // to stop the test here.
    ASSERT_EQ(frame.width, 800);
    GalleryLayout layout = LayoutGallery(800, 480, 2);
    ASSERT_EQ(layout.shrink, 4);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    int left = 0, top = 0;
    // Cells are counted from 0 in the order of the --demo options, so cell 1 is Demo29. The call
    // sets left and top to its corner in the sheet.
    GalleryThumbOrigin(layout, 1, left, top);
    // Mismatches are counted and checked once, since a failure for each of the 72000 channel
    // values would bury the result.
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += frame.rgb[((y * 4 + dy) * 800 + x * 4 + dx) * 3 + c];
                // Adding 8 before dividing by 16 rounds the mean to nearest, halves upwards: a sum
                // of 24 is 1.5 and becomes 2. ShrinkPicture is held to the same rounding above.
                wrong += sheet.rgb[((top + y) * sheet.width + left + x) * 3 + c] != (sum + 8) / 16;
            }
    EXPECT_EQ(wrong, 0);
    // Below each thumbnail its label: lighter ink on the dark ground.
    for (int cell = 0; cell < 2; ++cell) {
        GalleryThumbOrigin(layout, cell, left, top);
        int ink = 0;
        // The thumbnail is 120 rows high, so this band starts 4 rows below it. Green alone stands
        // for brightness, and more than 100 bright pixels counts as a label.
        for (int y = top + 124; y < top + 160; ++y)
            for (int x = left; x < left + 200; ++x)
                ink += sheet.rgb[(y * sheet.width + x) * 3 + 1] > 120;
        EXPECT_GT(ink, 100) << "cell " << cell;
    }
}

// The program run with its output on a pseudo-terminal, as a person at a terminal runs it:
// everything it printed, as the terminal got it.
test::RunResult RunOnTerminal(const std::vector<std::string>& args) {
    // script takes the command as one string for a shell, so each argument is wrapped in single
    // quotes. An argument must therefore not contain a single quote itself.
    std::string command;
    for (const std::string& arg : args)
        command += "'" + arg + "' ";
    // --return hands back the program's own exit status instead of script's, and /dev/null takes
    // the transcript. Standard output and error share the terminal, so the callers look for error
    // messages in out.
    return test::Run({"script", "--quiet", "--return", "--command", command, "/dev/null"});
}

// A person at a terminal sees the gallery's progress, a demo at a time; nothing is added when
// the output is not a terminal. A file that cannot be written is refused before any rendering.
TEST(Gallery, ShowsItsProgressOnATerminal) {
    if (!test::InPath("script"))
        GTEST_SKIP() << "script is not installed";
    TempFolder dir;
    std::string sheet = (dir.path() / "sheet.png").string();
    test::RunResult shown =
        RunOnTerminal({QUILLORY_BINARY, "--demo", "7", "--demo", "1", "--gallery", sheet});
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("rendering the gallery: 0 of 2 done, drawing Demo07"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("rendering the gallery: 1 of 2 done, drawing Demo01"),
              std::string::npos);
    EXPECT_NE(shown.out.find("quillory: rendered the gallery's 2 demos; writing " + sheet),
              std::string::npos);
    EXPECT_TRUE(fs::exists(sheet));

    test::RunResult quiet = test::RunQuillory({"--demo", "7", "--gallery", sheet});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");

    // Root writes anywhere: the locked folder is tried as nobody.
    fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    std::vector<std::string> args = {QUILLORY_BINARY, "--gallery", (locked / "sheet.png").string()};
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv";
        args.insert(args.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    test::RunResult refused = RunOnTerminal(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("quillory: cannot write the gallery"), std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.out.find("rendering"), std::string::npos) << "it rendered before failing";
}

// Every demo built here matches the references kept in the repository; one test a demo, so
// that they share the machine's cores.
class ValidationOfDemo : public ::testing::TestWithParam<int> {};

TEST_P(ValidationOfDemo, PassesHere) {
    int demo = GetParam();
    std::string name = RunName(demo) + "-";
    char ok[32];
    std::snprintf(ok, sizeof ok, "Demo%02d ok\n", demo);
    bool referenced = false;
    for (const auto& entry :
         fs::directory_iterator(fs::path(QUILLORY_SOURCE_DIR) / "data" / "references"))
        referenced = referenced || entry.path().filename().string().rfind(name, 0) == 0;
    if (!referenced)
        GTEST_SKIP() << "no reference yet: tools/make_references.sh makes them";
    test::RunResult result = test::RunQuillory({"--validate", "--demo", std::to_string(demo)});
    EXPECT_EQ(result.status, 0) << result.err;
    // After the header that names the driver and its EGL configuration.
    EXPECT_EQ(result.out.rfind("renderer: ", 0), 0u) << result.out;
    EXPECT_TRUE(
        test::BeforeRunnerLine(result.out).ends_with(std::string("\n") + ok + "1 ok, 0 failed\n"))
        << result.out;
}

// Range leaves out its end, so the + 1 is what brings in the last demo.
INSTANTIATE_TEST_SUITE_P(EveryDemo, ValidationOfDemo, ::testing::Range(1, kDemoCount + 1));

TEST(Validation, PassesInAWindow) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    test::RunResult result = test::RunQuillory({"--validate", "--demo", "3", "--demo", "29"},
                                               {"DISPLAY=" + display.display()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(
        test::BeforeRunnerLine(result.out).ends_with("\nDemo03 ok\nDemo29 ok\n2 ok, 0 failed\n"))
        << result.out;
    // The configuration drawn with is one for the window.
    EXPECT_NE(result.out.find("EGL config: id "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("surfaces window"), std::string::npos) << result.out;
}

// The check has to be an EXPECT, because a fatal assertion cannot be used in a function that
// returns a value. After a failed read the caller still gets a picture, possibly an empty one.
Picture ReadPicture(const fs::path& file) {
    Picture p;
    EXPECT_TRUE(ReadPngRgb(file, p.width, p.height, p.rgb)) << file;
    return p;
}

// Rows are tightly packed RGB, so the stride is three bytes a pixel. A failed assertion leaves
// only this function; the calling test carries on.
void WritePicture(const fs::path& file, const Picture& p) {
    std::string error;
    ASSERT_TRUE(WritePng(file, p.width, p.height, 3, p.rgb.data(), p.width * 3, error)) << error;
}

// Copies of the references, broken on purpose: Demo03's mirrored, Demo29's second frame darker,
// Demo02's removed.
TEST(Validation, FailsNamingTheDemoAndFrameThatDoNotMatch) {
    TempFolder dir;
    fs::copy(fs::path(QUILLORY_SOURCE_DIR) / "data" / "references", dir.path());
    fs::remove(dir.path() / FrameFileName(2, 0));
    Picture three = ReadPicture(dir.path() / FrameFileName(3, 0));
    WritePicture(dir.path() / FrameFileName(3, 0),
                 Changed(three, [&](Picture& p, int x, int y, std::uint8_t* px) {
                     std::copy_n(&three.rgb[(y * p.width + p.width - 1 - x) * 3], 3, px);
                 }));
    fs::path late = dir.path() / FrameFileName(29, 99);
    WritePicture(late, Changed(ReadPicture(late), [](Picture&, int, int, std::uint8_t* px) {
                     for (int c = 0; c < 3; ++c)
                         px[c] = static_cast<std::uint8_t>(px[c] * 3 / 4);
                 }));

    test::RunResult result =
        test::RunQuillory({"--validate", "--headless", "--references", dir.path().string(),
                           "--demo", "1", "--demo", "2", "--demo", "3", "--demo", "29"});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> lines = test::Lines(test::BeforeRunnerLine(result.out));
    ASSERT_EQ(lines.size(), 7u) << result.out;
    // The header first: the renderer and the EGL configuration.
    EXPECT_EQ(lines[0].rfind("renderer: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("EGL config: id ", 0), 0u) << lines[1];
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines[0], "Demo01 ok");
    EXPECT_EQ(lines[1], "Demo02 no reference");
    EXPECT_EQ(lines[2].rfind("Demo03 FAIL frame 0: ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("% of pixels off, max "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("Demo29 FAIL frame 99: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "1 ok, 2 failed, not checked (no reference): Demo02");
}

TEST(Validation, WithoutReferencesNothingPasses) {
    TempFolder dir;
    test::RunResult missing =
        test::RunQuillory({"--validate", "--references", (dir.path() / "none").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("quillory: no reference folder "), std::string::npos);
    test::RunResult empty =
        test::RunQuillory({"--validate", "--references", dir.path().string(), "--demo", "1"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(test::BeforeRunnerLine(empty.out),
              "Demo01 no reference\n0 ok, 0 failed, not checked (no reference): Demo01\n");
}

} // namespace
