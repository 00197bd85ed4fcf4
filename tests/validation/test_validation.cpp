// Validation as a driver engineer reaches for it: the features a demo exercises, the list of
// known failures, the results folder (pictures, JUnit XML, the page) and a GL call dropped on
// purpose.
#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "launcher/expectations.h"
#include "launcher/frame_check.h"
#include "launcher/validation_report.h"
#include "platform/png_file.h"
#include "platform/temp_folder.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using test::ReadText;
using test::WriteText;

using test::Lines;
// The lines about demos, without the header that names the driver.
std::vector<std::string> DemoLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out))
        if (line.rfind("Demo", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST(DemoList, EveryDemoNamesItsFeaturesAndVerboseListsThem) {
    for (const Demo* demo : g_demos)
        EXPECT_GT(std::string(demo->features).size(), 5u) << demo->number;
    test::RunResult list = test::RunQuillory({"--list", "--verbose"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 2u * kDemoCount);
    EXPECT_EQ(lines[35], std::string("    exercises: ") + FindDemo(18)->features);
    EXPECT_NE(lines[35].find("GL_EXP fog"), std::string::npos);
    test::RunResult alone = test::RunQuillory({"--verbose"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--verbose goes with --list"), std::string::npos) << alone.err;
}

TEST(Expectations, ReadsBothFormsAndRefusesAnythingElse) {
    std::vector<Expectation> list;
    std::string error;
    ASSERT_TRUE(ParseExpectations("# softpipe\n\nDemo18   # fog is per vertex there\n"
                                  "Demo20 frame 40\r\n  Demo05 frame 0#x\n",
                                  list, error))
        << error;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].demo, 18);
    EXPECT_EQ(list[0].frame, -1);
    EXPECT_EQ(list[0].reason, "fog is per vertex there");
    EXPECT_EQ(list[1].frame, 40);
    EXPECT_EQ(list[2].demo, 5);
    EXPECT_EQ(list[2].reason, "x");
    const char* bad[] = {"Demo34",          "Demo7",           "demo07",           "Demo07 frame",
                         "Demo07 frame -1", "Demo07 frames 3", "Demo07 frame 3 4", "Demo0x"};
    for (const char* line : bad) {
        std::vector<Expectation> none;
        EXPECT_FALSE(ParseExpectations(std::string("Demo01\n") + line + "\n", none, error)) << line;
        EXPECT_EQ(error.rfind("line 2 is \"", 0), 0u) << error;
    }
}

TEST(Expectations, ClassifyFailuresAgainstTheList) {
    std::vector<Expectation> list;
    std::string error;
    ASSERT_TRUE(ParseExpectations("Demo18 # fog\nDemo20 frame 40 # stencil\nDemo20 frame 99\n",
                                  list, error));
    struct Case {
        int demo;
        std::vector<int> failed;
        bool runFailed;
        Outcome outcome;
    };
    const Case cases[] = {
        {1, {}, false, Outcome::Ok},
        {1, {0}, false, Outcome::Failed},
        {18, {45}, false, Outcome::ExpectedFailure},
        {18, {}, true, Outcome::ExpectedFailure}, // the whole demo is listed
        {18, {}, false, Outcome::UnexpectedPass},
        {20, {40}, false, Outcome::ExpectedFailure},
        {20, {40, 99}, false, Outcome::ExpectedFailure},
        {20, {40, 41}, false, Outcome::Failed}, // frame 41 is not listed
        {20, {}, true, Outcome::Failed},        // a broken run is no listed frame's failure
        {20, {}, false, Outcome::UnexpectedPass},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(Classify(c.demo, c.failed, c.runFailed, list, reason), c.outcome)
            << "Demo" << c.demo << " failing " << c.failed.size() << " frames";
    }
    std::string reason;
    Classify(20, {40}, false, list, reason);
    EXPECT_EQ(reason, "stencil");
}

TEST(FrameCheck, DifferencePictureShowsWhereAndHowMuch) {
    Picture reference{6, 2, std::vector<std::uint8_t>(36, 100)};
    auto at = [](Picture& p, int x, int y) { return &p.rgb[(y * 6 + x) * 3]; };
    Picture frame = reference;
    at(frame, 5, 0)[0] = 100 + kColourTolerance; // within the tolerance
    at(frame, 4, 1)[1] = 250;                    // a lone pixel: a speck the check allows
    for (int y = 0; y < 2; ++y)                  // a 2 x 2 patch far off: it shows
        for (int x = 0; x < 2; ++x)
            at(frame, x, y)[1] = 250;
    Picture same = DifferencePicture(reference, reference);
    Picture diff = DifferencePicture(frame, reference);
    ASSERT_EQ(diff.width, 6);
    // Equal: grey; within the tolerance: blue above grey; a speck: yellow; a patch that shows:
    // red, brighter the more.
    EXPECT_EQ(same.rgb[0], same.rgb[2]);
    EXPECT_GT(at(diff, 5, 0)[2], at(diff, 5, 0)[0]);
    EXPECT_EQ(at(diff, 3, 0)[0], same.rgb[0]);
    EXPECT_GE(at(diff, 4, 1)[0], 128 + 150 / 2);
    EXPECT_EQ(at(diff, 4, 1)[1], at(diff, 4, 1)[0]);
    EXPECT_EQ(at(diff, 4, 1)[2], 0);
    EXPECT_GE(at(diff, 1, 1)[0], 128 + 150 / 2);
    EXPECT_EQ(at(diff, 1, 1)[1], 0);
    EXPECT_FALSE(FrameMatches(CompareFrames(frame, reference)));
    EXPECT_EQ(DifferencePicture(frame, Picture{3, 1, std::vector<std::uint8_t>(9)}).width, 0);
}

TEST(ValidationReport, ReadsTheRunsReportBack) {
    std::string report =
        "[\n  {\"demo\": 3, \"gl_renderer\": \"soft \\\"pipe\\\"\", \"gl_version\": \"ES 1.1\", "
        "\"egl_config\": {\"id\": 12, \"red\": 8, \"green\": 8, \"blue\": 8, \"alpha\": 8, "
        "\"depth\": 24, \"stencil\": 8, \"surface\": \"window|pbuffer\"}, "
        "\"frame_ms\": [12.500,1.000,2.250]}\n]\n";
    RunInfo info = ParseRunInfo(report);
    ASSERT_TRUE(info.known);
    EXPECT_EQ(info.renderer, "soft \"pipe\"");
    EXPECT_EQ(info.version, "ES 1.1");
    EXPECT_EQ(EglConfigLine(info.config),
              "id 12: red 8, green 8, blue 8, alpha 8, depth 24, stencil 8, surfaces "
              "window|pbuffer");
    EXPECT_EQ(info.frameMs, (std::vector<double>{12.5, 1, 2.25}));
    EXPECT_EQ(info.record.front(), '{');
    EXPECT_EQ(info.record.back(), '}');
    EXPECT_FALSE(ParseRunInfo("").known);
    EXPECT_FALSE(ParseRunInfo("[\n  {\"demo\": 3, \"frame_ms\": [1.0,").known);
}

// A JUnit file a CI reads: checked by a standard XML parser, whatever the texts hold.
TEST(ValidationReport, JUnitIsWellFormedWithEveryState) {
    if (!test::InPath("python3"))
        GTEST_SKIP() << "python3 is not installed";
    ValidationRun run;
    run.references = "/refs/<&>";
    run.expectations = "soft\"pipe'.txt";
    const Outcome outcomes[] = {Outcome::Ok, Outcome::Failed, Outcome::ExpectedFailure,
                                Outcome::UnexpectedPass, Outcome::NotChecked};
    for (int i = 0; i < 5; ++i) {
        DemoResult d;
        d.demo = i + 1;
        d.outcome = outcomes[i];
        d.line = "Demo0" + std::to_string(i + 1) + " text with <, & and \x01 and \xff";
        d.frames.push_back({.frame = 0, .failed = true, .fault = "x", .got = "a-got.png"});
        run.demos.push_back(d);
    }
    TempFolder dir;
    WriteText(dir.path() / "results.xml", JUnitText(run));
    test::RunResult parsed =
        test::Run({"python3", "-c",
                   "import sys, xml.etree.ElementTree as E\n"
                   "s = E.parse(sys.argv[1]).getroot().find('testsuite')\n"
                   "cases = s.findall('testcase')\n"
                   "print(s.get('tests'), s.get('failures'), s.get('skipped'), len(cases))\n"
                   "print(' '.join(c.get('name') + ':' + ','.join(x.tag for x in c if x.tag != "
                   "'system-out') for c in cases))\n"
                   "print(s.find('properties/property[@name=\"references\"]').get('value'))\n",
                   (dir.path() / "results.xml").string()});
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "5 2 2 5\nDemo01: Demo02:failure Demo03:skipped Demo04:failure "
                          "Demo05:skipped\n/refs/<&>\n");
}

TEST(ValidationReport, FrameTimePlotSpansTheFramesAfterTheFirst) {
    EXPECT_EQ(FrameTimePlot({5, 1}), "");
    std::string plot = FrameTimePlot({500, 1, 4, 2});
    EXPECT_EQ(plot.rfind("<svg ", 0), 0u);
    EXPECT_NE(plot.find(">4.00 ms<"), std::string::npos) << plot;
    EXPECT_NE(plot.find(">3 frames<"), std::string::npos) << plot;
    EXPECT_NE(plot.find("points=\"0.0,"), std::string::npos) << plot;
    EXPECT_NE(plot.find(" 319.0,"), std::string::npos) << plot;
}

// ---- the program ----------------------------------------------------------------------------

Picture ReadPicture(const fs::path& file) {
    Picture p;
    EXPECT_TRUE(ReadPngRgb(file, p.width, p.height, p.rgb)) << file;
    return p;
}

// A copy of the references with Demo03's frame mirrored: Demo03 fails there, the rest pass.
void CopyReferencesBreakingDemo03(const fs::path& folder) {
    fs::copy(fs::path(QUILLORY_SOURCE_DIR) / "data" / "references", folder);
    Picture three = ReadPicture(folder / FrameFileName(3, 0));
    Picture mirrored = three;
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x)
            std::copy_n(&three.rgb[(y * three.width + three.width - 1 - x) * 3], 3,
                        &mirrored.rgb[(y * three.width + x) * 3]);
    std::string error;
    ASSERT_TRUE(WritePng(folder / FrameFileName(3, 0), mirrored.width, mirrored.height, 3,
                         mirrored.rgb.data(), mirrored.width * 3, error))
        << error;
}

// Demo03 fails as listed, Demo23 passes, in the order given though two run at once; the folder
// gets the pictures, the JUnit file and the page, and the report every run's record.
TEST(Validation, ResultsFolderExpectedFailuresAndReport) {
    TempFolder dir;
    fs::path references = dir.path() / "references", results = dir.path() / "results";
    CopyReferencesBreakingDemo03(references);
    WriteText(dir.path() / "known.txt", "Demo03 frame 0 # mirrored on purpose\n");
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--references", references.string(), "--demo", "3", "--demo",
         "23", "--jobs", "2", "--results", results.string(), "--expect",
         (dir.path() / "known.txt").string(), "--report", (dir.path() / "r.json").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0].rfind("renderer: ", 0), 0u) << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex("EGL config: id [1-9][0-9]*: red [0-9]+, green [0-9]+, blue [0-9]+, "
                             "alpha [0-9]+, depth [0-9]+, stencil [0-9]+, "
                             "surfaces .*pbuffer.*")))
        << lines[1];
    EXPECT_EQ(lines[2].rfind("Demo03 FAIL frame 0: ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(std::string(" (exercises: ") + FindDemo(3)->features +
                            "); expected: mirrored on purpose"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(lines[3], "Demo23 ok");
    EXPECT_EQ(lines[4], "1 ok, 0 new failures, 1 expected failure, 0 unexpected passes");

    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(results))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"demo23-0005-thumb.png", "demo23-0099-thumb.png",
                                            "demo03-0000-thumb.png", "demo03-0000-got.png",
                                            "demo03-0000-ref.png", "demo03-0000-diff.png",
                                            "results.xml", "index.html"}));
    EXPECT_EQ(ReadPicture(results / "demo03-0000-got.png").width, 800);
    EXPECT_EQ(ReadPicture(results / "demo03-0000-diff.png").width, 800);
    EXPECT_EQ(ReadPicture(results / "demo03-0000-thumb.png").width, 200);
    std::string xml = ReadText(results / "results.xml");
    EXPECT_NE(xml.find("<testcase classname=\"quillory.validate\" name=\"Demo03\""),
              std::string::npos);
    EXPECT_NE(xml.find("<skipped message=\"expected failure: Demo03 FAIL"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"egl_config\" value=\"id "), std::string::npos);
    std::string page = ReadText(results / "index.html");
    EXPECT_NE(page.find("src=\"demo03-0000-diff.png\""), std::string::npos);
    // Demo23's frame times; Demo03 has one frame, which is no plot.
    std::size_t plot = page.find("<svg ");
    EXPECT_NE(plot, std::string::npos);
    EXPECT_EQ(page.find("<svg ", plot + 1), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    std::string report = ReadText(dir.path() / "r.json");
    EXPECT_EQ(report.rfind("[\n  {\"demo\": 3, ", 0), 0u) << report.substr(0, 40);
    EXPECT_NE(report.find("]},\n  {\"demo\": 23, "), std::string::npos);
    EXPECT_NE(report.find("\"egl_config\": {\"id\": "), std::string::npos);

    // Listed, Demo01 now passes: the list is behind, and the status says so.
    WriteText(dir.path() / "known.txt", "Demo01\nDemo03\nDemo07 # not in this run\n");
    run = test::RunQuillory({"--validate", "--headless", "--references", references.string(),
                             "--demo", "1", "--demo", "3", "--expect",
                             (dir.path() / "known.txt").string()});
    EXPECT_EQ(run.status, 1);
    lines = DemoLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "Demo01 ok, but expected to fail; take it off the list");
    EXPECT_EQ(Lines(run.out).back(), "0 ok, 0 new failures, 1 expected failure, 1 unexpected pass");
}

TEST(Validation, RefusesAListItCannotRead) {
    TempFolder dir;
    WriteText(dir.path() / "known.txt", "Demo01\nsoftpipe fog\n");
    test::RunResult run = test::RunQuillory(
        {"--validate", "--demo", "1", "--expect", (dir.path() / "known.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quillory: " + (dir.path() / "known.txt").string() +
                           ": line 2 is \"softpipe fog\"; each line is DemoNN or DemoNN frame F "
                           "(NN 01 to 33), with an optional # reason\n");
    run = test::RunQuillory(
        {"--validate", "--demo", "1", "--expect", (dir.path() / "missing.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read the list of expected failures"), std::string::npos)
        << run.err;
}

// The page as a person sees it, in a real browser without network: every picture it names is
// in the folder and decodes, and a screenshot shows the rows and the difference picture's red.
TEST(ValidationPage, LoadsInAHeadlessBrowser) {
    if (!test::InPath("chromium"))
        GTEST_SKIP() << "chromium is not installed";
    TempFolder dir;
    fs::path references = dir.path() / "references", results = dir.path() / "results";
    CopyReferencesBreakingDemo03(references);
    test::RunResult run =
        test::RunQuillory({"--validate", "--headless", "--references", references.string(),
                           "--demo", "1", "--demo", "3", "--results", results.string()});
    ASSERT_EQ(run.status, 1) << run.err;
    std::vector<std::string> browser = {"chromium",
                                        "--headless",
                                        "--no-sandbox",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--hide-scrollbars",
                                        "--user-data-dir=" + (dir.path() / "profile").string(),
                                        "--window-size=1200,1400"};
    std::string page = "file://" + (results / "index.html").string();
    std::vector<std::string> dump = browser;
    dump.insert(dump.end(), {"--dump-dom", page});
    test::RunResult dom = test::Run(dump, {"HOME=" + dir.path().string()}, 120);
    ASSERT_EQ(dom.status, 0) << dom.err;
    std::regex image("<img src=\"([^\"]+)\"");
    int images = 0;
    for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), image);
         it != std::sregex_iterator(); ++it, ++images) {
        Picture picture;
        EXPECT_TRUE(
            ReadPngRgb(results / (*it)[1].str(), picture.width, picture.height, picture.rgb))
            << (*it)[1];
    }
    // Demo01's thumbnail; Demo03's reference, drawn frame and difference.
    EXPECT_EQ(images, 4) << dom.out;
    EXPECT_NE(dom.out.find("id=\"Demo03\""), std::string::npos);

    std::vector<std::string> shot = browser;
    shot.insert(shot.end(), {"--screenshot=" + (dir.path() / "page.png").string(), page});
    test::RunResult shotRun = test::Run(shot, {"HOME=" + dir.path().string()}, 120);
    ASSERT_EQ(shotRun.status, 0) << shotRun.err;
    test::Image screen = test::ReadPng(dir.path() / "page.png");
    ASSERT_FALSE(screen.empty());
    int okRow = 0, failRow = 0, red = 0;
    for (std::size_t i = 0; i + 2 < screen.rgb.size(); i += 3) {
        const std::uint8_t* p = &screen.rgb[i];
        okRow += p[0] == 0xDD && p[1] == 0xFF && p[2] == 0xDD;
        failRow += p[0] == 0xFF && p[1] == 0xCC && p[2] == 0xCC;
        red += p[0] >= 128 && p[1] < 40 && p[2] < 40;
    }
    EXPECT_GT(okRow, 1000);
    EXPECT_GT(failRow, 1000);
    EXPECT_GT(red, 50); // the difference picture, decoded by the browser
}

// The reference frames come from llvmpipe. Where softpipe disagrees, a few GL calls of their
// own show which driver is right: in a framebuffer without alpha bits GL takes the destination
// alpha as 1, so a white quad blended by it stays white. softpipe keeps the cleared alpha of
// 0.5 instead, and the cover carousels' reflections (blended with GL_DST_ALPHA) come out half
// as bright there: data/expectations/softpipe.txt lists Demo28 and Demo29 for it.
TEST(DriverCases, DestinationAlphaWithoutAlphaBitsIsOne) {
    struct Case {
        const char* driver;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"llvmpipe", {"dst_alpha 255", "one_minus_dst_alpha 0"}},
        {"softpipe", {"dst_alpha 128", "one_minus_dst_alpha 128"}}, // the driver's fault
    };
    for (const Case& c : cases) {
        test::RunResult run =
            test::Run({QUILLORY_DRIVER_CASE}, {std::string("GALLIUM_DRIVER=") + c.driver});
        std::vector<std::string> lines = Lines(run.out);
        bool there = run.status == 0 && !lines.empty() && lines[0].rfind(c.driver, 0) == 0;
        if (!there && c.driver == std::string("softpipe"))
            GTEST_SKIP() << "Mesa's softpipe is not there: " << run.out << run.err;
        ASSERT_TRUE(there) << c.driver << ": " << run.out << run.err;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines)
            << c.driver
            << (c.driver == std::string("softpipe")
                    ? ": it blends by destination alpha as GL says now; take Demo28 "
                      "and Demo29 off data/expectations/softpipe.txt"
                    : "");
    }
}

// A driver that ignores a call: the demo that needs it fails and its line names the feature;
// a demo that does not use it still passes.
TEST(DroppedGlCall, FailsTheDemoThatUsesItNamingTheFeature) {
    struct Case {
        const char* drop;
        int user;
        const char* feature;
    };
    const Case cases[] = {
        {"glEnable:0x0B60", 18, "GL_EXP fog"},       // GL_FOG
        {"glEnable:0x0B50", 11, "lighting"},         // GL_LIGHTING
        {"glEnable:0x0DE1", 13, "texture from BMP"}, // GL_TEXTURE_2D
        {"glBlendFunc", 15, "blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        test::RunResult run = test::RunQuillory(
            {"--validate", "--headless", "--demo", std::to_string(c.user), "--demo", "3"},
            {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY, std::string("QUILLORY_DROP_GL=") + c.drop,
             // The sanitizers' runtime would insist on coming first.
             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        EXPECT_EQ(run.status, 1) << run.err;
        std::vector<std::string> lines = DemoLines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        char fail[32];
        std::snprintf(fail, sizeof fail, "Demo%02d FAIL frame ", c.user);
        EXPECT_EQ(lines[0].rfind(fail, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.feature), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "Demo03 ok");
    }
}

// A driver that crashes on one demo costs that demo alone: the worker process rendering it dies,
// its line says so, and the demos after it are rendered by a new worker.
TEST(DroppedGlCall, ACrashFailsOnlyTheDemoItHappensIn) {
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--jobs", "1", "--demo", "3", "--demo", "18", "--demo", "2"},
        {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY, "QUILLORY_DROP_GL=!glEnable:0x0B60",
         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = DemoLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "Demo03 ok");
    EXPECT_EQ(lines[1].rfind("Demo18 FAIL the run ended by signal", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Demo02 ok");
}

} // namespace
