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
#include "platform/wide.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

using test::DemoLines;
using test::Lines;

// Demo names and feature texts matter beyond the listing: a failing demo's line quotes the same
// text, and the dropped-call tests below search for it there.
TEST(DemoList, EveryDemoNamesItsFeaturesAndVerboseListsThem) {
    for (const Demo* demo : g_demos)
        EXPECT_GT(std::string(demo->features).size(), 5u) << demo->number;
    test::RunResult list = test::RunQuillory({"--list", "--verbose"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines = Lines(list.out);
    // Two lines a demo, its name and then its features. An ASSERT, because lines[35] is read next
    // and a shorter listing would put that index past the end.
    ASSERT_EQ(lines.size(), 2u * kDemoCount);
    // In number order, demo N has its features at index 2 * (N - 1) + 1, which is 35 for Demo18.
    EXPECT_EQ(lines[35], std::string("    exercises: ") + FindDemo(18)->features);
    EXPECT_NE(lines[35].find("GL_EXP fog"), std::string::npos);
    // Alone, --verbose is a usage error with status 2, which keeps it apart from the status 1 of a
    // validation that found failures or could not read its list.
    test::RunResult alone = test::RunQuillory({"--verbose"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--verbose goes with --list"), std::string::npos) << alone.err;
}

// The accepted text is deliberately untidy: a comment line, an empty line, spaces before the '#',
// a carriage return at a line's end, an indented entry and a '#' right after the number. Just the
// three entries may come out of it.
TEST(Expectations, ReadsBothFormsAndRefusesAnythingElse) {
    std::vector<Expectation> list;
    std::string error;
    ASSERT_TRUE(ParseExpectations("# softpipe\n\nDemo18   # fog is per vertex there\n"
                                  "Demo20 frame 40\r\n  Demo05 frame 0#x\n",
                                  list, error))
        << error;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].demo, 18);
    // -1 stands for the whole demo. It cannot be 0, since frame 0 is a frame that can be listed by
    // itself, as Demo05's is.
    EXPECT_EQ(list[0].frame, -1);
    // The reason is what follows the '#', without the space after it.
    EXPECT_EQ(list[0].reason, "fog is per vertex there");
    EXPECT_EQ(list[1].frame, 40);
    EXPECT_EQ(list[2].demo, 5);
    EXPECT_EQ(list[2].reason, "x");
    // In turn: a number past 33, a single digit, a small d, a frame without its number, a negative
    // frame, a misspelt keyword, a word too many, and a demo number that is not decimal.
    const char* bad[] = {"Demo34",          "Demo7",           "demo07",           "Demo07 frame",
                         "Demo07 frame -1", "Demo07 frames 3", "Demo07 frame 3 4", "Demo0x"};
    for (const char* line : bad) {
        std::vector<Expectation> none;
        EXPECT_FALSE(ParseExpectations(std::string("Demo01\n") + line + "\n", none, error)) << line;
        EXPECT_EQ(error.rfind("line 2 is \"", 0), 0u) << error;
    }
}

// The list is read to its end, not to the size the file claims (/proc's files claim 0), and
// refused past 1 MB.
TEST(Expectations, AreReadToTheEndWithinALimit) {
    std::vector<Expectation> list;
    std::string error;
    EXPECT_FALSE(ReadExpectations("/proc/self/status", list, error));
    EXPECT_EQ(error.rfind("/proc/self/status: line 1 is \"Name:", 0), 0u) << error;

    TempFolder dir;
    const std::string most = "Demo05\n#" + std::string((1 << 20) - 9, 'x') + "\n";
    ASSERT_EQ(most.size(), 1u << 20);
    WriteText(dir.path() / "most.txt", most);
    WriteText(dir.path() / "over.txt", most + "\n");
    ASSERT_TRUE(ReadExpectations(dir.path() / "most.txt", list, error)) << error;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].demo, 5);
    std::vector<Expectation> none;
    EXPECT_FALSE(ReadExpectations(dir.path() / "over.txt", none, error));
    EXPECT_EQ(error, "the list of expected failures " + (dir.path() / "over.txt").string() +
                         " is more than 1 MB, which no list needs; give --expect a file of DemoNN "
                         "lines");
}

// A list that cannot be read is refused with the reason, its name escaped.
TEST(Expectations, AListThatCannotBeReadIsRefusedSayingWhy) {
    TempFolder dir;
    fs::create_directory(dir.path() / "list\x1b[2J");
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        std::string shown, why;
    };
    const Case cases[] = {
        {dir.path() / "list\x1b[2J", dir.path().string() + "/list\\x1b[2J", "Is a directory"},
        {dir.path() / "missing.txt", (dir.path() / "missing.txt").string(),
         "No such file or directory"},
        {dir.path() / "pipe", (dir.path() / "pipe").string(), "not a regular file"},
        {"/proc/self/mem", "/proc/self/mem", "Input/output error"}, // opens, and no read succeeds
    };
    for (const Case& c : cases) {
        std::vector<Expectation> list;
        std::string error;
        EXPECT_FALSE(ReadExpectations(c.file, list, error)) << c.shown;
        EXPECT_EQ(error, "cannot read the list of expected failures " + c.shown + ": " + c.why +
                             "; give --expect a file that can be read");
    }
}

TEST(Expectations, ClassifyFailuresAgainstTheList) {
    std::vector<Expectation> list;
    std::string error;
    // The older forms and CI's comma forms, side by side.
    ASSERT_TRUE(ParseExpectations("Demo18 # fog\nDemo20 frame 40 # stencil\nDemo20 frame 99\n"
                                  "Demo05,Crash\nDemo06,Timeout # hangs\nDemo07,Fail\n"
                                  "Demo28@frame30,Fail\n",
                                  list, error))
        << error;
    const RunEnd ran = RunEnd::Ran, failed = RunEnd::Failed, crashed = RunEnd::Crashed,
                 hung = RunEnd::TimedOut;
    struct Case {
        int demo;
        std::vector<int> failed;
        RunEnd end;
        Outcome outcome;
    };
    const Case cases[] = {
        {1, {}, ran, Outcome::Ok},
        {1, {0}, ran, Outcome::Failed},
        {1, {}, crashed, Outcome::Crash},
        {1, {}, hung, Outcome::Timeout},
        {18, {45}, ran, Outcome::ExpectedFailure},
        {18, {}, failed, Outcome::ExpectedFailure},  // the whole demo is listed
        {18, {}, crashed, Outcome::ExpectedFailure}, // an older line covers any failure
        {18, {}, ran, Outcome::UnexpectedPass},
        {20, {40}, ran, Outcome::ExpectedFailure},
        {20, {40, 99}, ran, Outcome::ExpectedFailure},
        {20, {40, 41}, ran, Outcome::Failed}, // frame 41 is not listed
        {20, {}, failed, Outcome::Failed},    // a broken run is no listed frame's failure
        {20, {}, ran, Outcome::UnexpectedPass},
        {5, {}, crashed, Outcome::ExpectedFailure},
        {5, {0}, ran, Outcome::Failed}, // listed to crash, it drew wrong
        {5, {}, hung, Outcome::Timeout},
        {6, {}, hung, Outcome::ExpectedFailure},
        {6, {}, crashed, Outcome::Crash},
        {7, {3}, ran, Outcome::ExpectedFailure},
        {7, {}, failed, Outcome::ExpectedFailure},
        {7, {}, crashed, Outcome::Crash},
        {28, {30}, ran, Outcome::ExpectedFailure},
        {28, {30, 60}, ran, Outcome::Failed},
        {28, {}, ran, Outcome::UnexpectedPass},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(Classify(c.demo, c.failed, c.end, list, reason), c.outcome)
            << "Demo" << c.demo << " failing " << c.failed.size() << " frames, run end "
            << static_cast<int>(c.end);
    }
    std::string reason;
    Classify(20, {40}, ran, list, reason);
    EXPECT_EQ(reason, "stencil");
    const char* bad[] = {"Demo05,Pass", "Demo05@frame3,Crash", "Demo05@frame,Fail",
                         "Demo5,Fail",  "Demo05,fail",         "Demo05,Fail extra"};
    for (const char* line : bad) {
        std::vector<Expectation> none;
        EXPECT_FALSE(ParseExpectations(line, none, error)) << line;
    }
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
    // The text has the layout of a --report file with one record. The renderer's name contains
    // escaped quotes, so a reader that stopped at the first quote character would cut it short.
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
    // Comparing doubles for equality works here because 12.5, 1 and 2.25 are exact in binary.
    EXPECT_EQ(info.frameMs, (std::vector<double>{12.5, 1, 2.25}));
    // The record is the object's text from brace to brace, without the array's brackets or the
    // indentation around it.
    EXPECT_EQ(info.record.front(), '{');
    EXPECT_EQ(info.record.back(), '}');
    // No text, or text broken off in the middle of a record, counts as not known; callers have to
    // look at known before they use the other fields.
    EXPECT_FALSE(ParseRunInfo("").known);
    EXPECT_FALSE(ParseRunInfo("[\n  {\"demo\": 3, \"frame_ms\": [1.0,").known);
}

// A JUnit file a CI reads: checked by a standard XML parser, whatever the texts hold.
TEST(ValidationReport, JUnitIsWellFormedWithEveryState) {
    if (!test::InPath("python3"))
        GTEST_SKIP() << "python3 is not installed";
    ValidationRun run;
    // The characters that XML needs escaped, <, > and & here and both kinds of quote in the next
    // text, go into values that the report writes out.
    run.references = "/refs/<&>";
    run.expectations = "soft\"pipe'.txt";
    const Outcome outcomes[] = {Outcome::Ok, Outcome::Failed, Outcome::ExpectedFailure,
                                Outcome::UnexpectedPass, Outcome::NotChecked};
    for (int i = 0; i < 5; ++i) {
        DemoResult d;
        d.demo = i + 1;
        d.outcome = outcomes[i];
        // Byte 0x01 is not allowed in XML 1.0 even as a character reference, and 0xFF is never
        // valid UTF-8, so escaping alone would not make this text parse.
        d.line = "Demo0" + std::to_string(i + 1) + " text with <, & and \x01 and \xff";
        // Every demo gets a failed frame, the passing one too, so the state written for it has to
        // follow from its outcome and not from its frames.
        d.frames.push_back({.frame = 0, .failed = true, .fault = "x", .got = "a-got.png"});
        run.demos.push_back(d);
    }
    TempFolder dir;
    WriteText(dir.path() / "results.xml", JUnitText(run));
    // A file that is not well formed makes Python raise an exception and exit with a status other
    // than 0. Otherwise it prints the suite's counts, each case with the tags of its children, and
    // the references folder as the parser decodes it.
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
    // Of five cases two are failures, Failed and UnexpectedPass, and two are skipped,
    // ExpectedFailure and NotChecked. Demo01 passed and so has nothing after its colon.
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "5 2 2 5\nDemo01: Demo02:failure Demo03:skipped Demo04:failure "
                          "Demo05:skipped\n/refs/<&>\n");
}

// Whatever bytes a text holds, the markup holds characters XML 1.0 and HTML take: ill-formed
// UTF-8 replaced, the controls XML forbids written as the terminal lines write them.
TEST(ValidationReport, MarkupTakesAnyBytes) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
        {"tab\tnewline\nreturn\r", "tab\tnewline\nreturn\r"},
        {"nul\0 esc\x1b[2J del\x7f"s, "nul\\x00 esc\\x1b[2J del\\x7f"},
        {"next line \xC2\x85", "next line \\u0085"},
        {"\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xBF\xBD", "\\ufffe \\uffff \xEF\xBF\xBD"},
        {"\xC3\xA9 \xF0\x9D\x84\x9E", "\xC3\xA9 \xF0\x9D\x84\x9E"},
        {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"}, // not a '<'
        {"cut \xE2\x82<", "cut \xEF\xBF\xBD&lt;"},
    };
    for (const auto& [text, markup] : cases)
        EXPECT_EQ(MarkupEscaped(text), markup) << EscapeControls(text);
}

TEST(ValidationReport, FrameTimePlotSpansTheFramesAfterTheFirst) {
    // The first frame is left out, so two times leave a single point, and that makes no line.
    EXPECT_EQ(FrameTimePlot({5, 1}), "");
    // If the 500 counted, it would set the scale; without it the slowest is 4.00 ms, of 3 frames.
    std::string plot = FrameTimePlot({500, 1, 4, 2});
    EXPECT_EQ(plot.rfind("<svg ", 0), 0u);
    EXPECT_NE(plot.find(">4.00 ms<"), std::string::npos) << plot;
    EXPECT_NE(plot.find(">3 frames<"), std::string::npos) << plot;
    // The points run from x 0.0 to x 319.0. The quote before one and the space before the other
    // tie each text to the start of a point, so that it cannot match the tail of a longer number.
    EXPECT_NE(plot.find("points=\"0.0,"), std::string::npos) << plot;
    EXPECT_NE(plot.find(" 319.0,"), std::string::npos) << plot;
}

// ---- the program ----------------------------------------------------------------------------

Picture ReadPicture(const fs::path& file) {
    // gtest's ASSERT macros return without a value and so do not compile in a function that
    // returns a picture; EXPECT records the failure and goes on.
    Picture p;
    EXPECT_TRUE(ReadPngRgb(file, p.width, p.height, p.rgb)) << file;
    return p;
}

// A copy of the references with Demo03's frame mirrored: Demo03 fails there, the rest pass.
void CopyReferencesBreakingDemo03(const fs::path& folder) {
    // Without options fs::copy creates the folder and copies the files directly in it, but not
    // those in subfolders.
    fs::copy(fs::path(QUILLORY_SOURCE_DIR) / "data" / "references", folder);
    Picture three = ReadPicture(folder / FrameFileName(3, 0));
    // A second buffer, because mirroring a row in place would overwrite pixels still to be read.
    // Pixel x takes the one at width - 1 - x: at a width of 800, pixel 0 takes pixel 799.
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
    std::vector<std::string> lines = Lines(test::BeforeRunnerLine(run.out));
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
    EXPECT_EQ(Lines(run.out).back(),
              "quillory-validate: pass, 1 passed, 0 failed, 0 crashed, 0 timed out, 0 flaky, 1 "
              "expected failures, 0 unexpected passes, 0 skipped, 0 missing, exit_code: 0");

    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(results))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{
                         "demo23-0005-thumb.png", "demo23-0099-thumb.png", "demo03-0000-thumb.png",
                         "demo03-0000-got.png", "demo03-0000-ref.png", "demo03-0000-diff.png",
                         "results.xml", "index.html", "results.csv", "failures.csv", "piglit"}));
    EXPECT_EQ(ReadText(results / "results.csv").substr(0, 20), "Demo03,ExpectedFail,");
    EXPECT_EQ(ReadText(results / "failures.csv"), "");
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
    EXPECT_EQ(Lines(test::BeforeRunnerLine(run.out)).back(),
              "0 ok, 0 new failures, 1 expected failure, 1 unexpected pass");
}

// A list's reasons are the file's bytes. On standard output they cannot work the terminal (set
// its title, clear it); in the results folder, ill-formed UTF-8 and the controls XML forbids
// leave results.xml well-formed for a strict parser and index.html UTF-8.
TEST(Validation, ReasonsOfAnyBytesReachTheTerminalAndTheResultsHarmlessly) {
    if (!test::InPath("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempFolder dir;
    fs::path references = dir.path() / "references", results = dir.path() / "results";
    CopyReferencesBreakingDemo03(references);
    WriteText(dir.path() / "known.txt",
              "Demo03 frame 0 # overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF\n"
              "Demo03 # surrogate \xED\xA0\x80 above \xF4\x90\x80\x80 leads \xF5\xFE\xFF cut "
              "\xE2\x82\n"
              "Demo01 # title \x1b]0;owned\x07 clear \x1b[2J controls \x01\x7f noncharacter "
              "\xEF\xBF\xBF\n");
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--references", references.string(), "--demo", "1", "--demo",
         "3", "--results", results.string(), "--expect", (dir.path() / "known.txt").string()});
    EXPECT_EQ(run.status, 1) << run.err; // Demo01 passes though listed
    EXPECT_EQ(run.out.find_first_of("\x1b\x07\x01\x7f"), std::string::npos) << run.out;
    std::vector<std::string> lines = DemoLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "Demo01 ok, but expected to fail: title \\x1b]0;owned\\x07 clear "
                        "\\x1b[2J controls \\x01\\x7f noncharacter \xEF\xBF\xBF; take it off "
                        "the list");
    EXPECT_NE(lines[1].find("; expected: overlong "), std::string::npos) << lines[1];

    // Each "expected: " line of the XML's texts, and the page's, as Python reads them.
    test::RunResult read =
        test::Run({"python3", "-c",
                   "import sys, xml.etree.ElementTree as E\n"
                   "def say(where, text):\n"
                   "    bad = [c for c in text if ord(c) < 32 and c not in '\\t\\n\\r']\n"
                   "    print(where, 'controls:', len(bad))\n"
                   "    for line in text.split('\\n'):\n"
                   "        if line.startswith('expected: '):\n"
                   "            print(where, line.encode('ascii', 'backslashreplace').decode())\n"
                   "xml = open(sys.argv[1], 'rb').read()\n"
                   "for case in E.fromstring(xml).iter('testcase'):\n"
                   "    for part in case:\n"
                   "        if part.text:\n"
                   "            say(case.get('name') + ' ' + part.tag, part.text)\n"
                   "page = open(sys.argv[2], 'rb').read().decode('utf-8')\n"
                   "say('page', page.replace('<br><small>', '\\n').replace('</small>', '\\n'))\n",
                   (results / "results.xml").string(), (results / "index.html").string()});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string overlong =
        "expected: overlong \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\\ufffd; "
        "surrogate \\ufffd\\ufffd\\ufffd above \\ufffd\\ufffd\\ufffd\\ufffd leads "
        "\\ufffd\\ufffd\\ufffd cut \\ufffd";
    const std::string title = "expected: title \\x1b]0;owned\\x07 clear \\x1b[2J controls "
                              "\\x01\\x7f noncharacter \\uffff";
    EXPECT_EQ(read.out, "Demo01 failure controls: 0\n"
                        "Demo01 failure " +
                            title +
                            "\n"
                            "Demo01 system-out controls: 0\n"
                            "Demo03 system-out controls: 0\n"
                            "Demo03 system-out " +
                            overlong +
                            "\n"
                            "page controls: 0\n"
                            "page " +
                            title +
                            "\n"
                            "page " +
                            overlong + "\n");
    if (test::InPath("xmllint")) {
        test::RunResult lint =
            test::Run({"xmllint", "--noout", (results / "results.xml").string()});
        EXPECT_EQ(lint.status, 0) << lint.err;
        EXPECT_EQ(lint.err, "");
    }
}

TEST(Validation, RefusesAListItCannotRead) {
    TempFolder dir;
    WriteText(dir.path() / "known.txt", "Demo01\nsoftpipe fog\n");
    test::RunResult run = test::RunQuillory(
        {"--validate", "--demo", "1", "--expect", (dir.path() / "known.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quillory: " + (dir.path() / "known.txt").string() +
                           ": line 2 is \"softpipe fog\"; each line is DemoNN,Fail, DemoNN,Crash, "
                           "DemoNN,Timeout or DemoNN@frameF,Fail, or DemoNN or DemoNN frame F "
                           "(NN 01 to 33), with an optional # reason\n");
    run = test::RunQuillory(
        {"--validate", "--demo", "1", "--expect", (dir.path() / "missing.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillory: cannot read the list of expected failures " +
                           (dir.path() / "missing.txt").string() +
                           ": No such file or directory; give --expect a file that can be read\n");

    // A list the user may not read. Root reads every file, so as root the program runs as nobody.
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path() / "known.txt", fs::perms::owner_read);
    std::vector<std::string> command = {"--validate", "--demo", "1", "--expect",
                                        (dir.path() / "known.txt").string()};
    std::string binary = QUILLORY_BINARY;
    if (geteuid() == 0) {
        const std::vector<std::string> nobody = {"--reuid=nobody", "--regid=nogroup",
                                                 "--clear-groups", QUILLORY_BINARY};
        binary = "/usr/bin/setpriv";
        command.insert(command.begin(), nobody.begin(), nobody.end());
        std::vector<std::string> list = nobody;
        list.push_back("--list");
        if (access(binary.c_str(), X_OK) != 0 || test::RunQuillory(list, {}, binary).status != 0)
            GTEST_SKIP() << "running as root, and the program cannot be run as nobody here "
                            "(setpriv missing, or the build folder closed to other users)";
    }
    run = test::RunQuillory(command, {}, binary);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read the list of expected failures " +
                           (dir.path() / "known.txt").string() +
                           ": Permission denied; give --expect a file that can be read\n"),
              std::string::npos)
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
    // The same mirrored reference as in the test above, but with no list given Demo03 is a new
    // failure, so the status has to be 1 here.
    ASSERT_EQ(run.status, 1) << run.err;
    // Shared by both browser runs. The profile lies in the temporary folder, as does HOME, so that
    // neither run reads or changes the user's own settings.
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
    // The names in src are relative to the page, so each is looked up in the results folder
    // directly.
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
    // Three bytes a pixel; the bound i + 2 keeps the last read inside the buffer.
    for (std::size_t i = 0; i + 2 < screen.rgb.size(); i += 3) {
        const std::uint8_t* p = &screen.rgb[i];
        // Exact matches with the two row colours, light green for a passed demo and light red for
        // a failed one. Each comparison adds 0 or 1.
        okRow += p[0] == 0xDD && p[1] == 0xFF && p[2] == 0xDD;
        failRow += p[0] == 0xFF && p[1] == 0xCC && p[2] == 0xCC;
        // The range fits the red that DifferencePicture gives to pixels beyond the tolerance, at
        // least 128 with no green. The light red of a failed row has green and blue at 0xCC, which
        // is 204, and is not counted.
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
    // Half of 255 is 127.5, read back as 128, and one minus a half is the same half, so a kept
    // alpha of 0.5 gives equal values for both factors.
    const Case cases[] = {
        {"llvmpipe", {"dst_alpha 255", "one_minus_dst_alpha 0"}},
        {"softpipe", {"dst_alpha 128", "one_minus_dst_alpha 128"}}, // the driver's fault
    };
    for (const Case& c : cases) {
        // Mesa takes the driver's name from GALLIUM_DRIVER when GL starts up, so each driver gets
        // a process of its own.
        test::RunResult run =
            test::Run({QUILLORY_DRIVER_CASE}, {std::string("GALLIUM_DRIVER=") + c.driver});
        std::vector<std::string> lines = Lines(run.out);
        // The first line is the renderer's name. Checking that it begins with the driver asked for
        // proves which one drew, as Mesa may have been built without it.
        bool there = run.status == 0 && !lines.empty() && lines[0].rfind(c.driver, 0) == 0;
        // Only softpipe may be absent; without llvmpipe the test fails. The skip ends the whole
        // test, which loses nothing because softpipe is the last case. The std::string makes ==
        // compare the text and not two pointers.
        if (!there && c.driver == std::string("softpipe"))
            GTEST_SKIP() << "Mesa's softpipe is not there: " << run.out << run.err;
        ASSERT_TRUE(there) << c.driver << ": " << run.out << run.err;
        // Takes the renderer's line off, leaving just the two readings to compare.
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
    // The number after the colon limits the drop to one capability: with "glEnable:0x0B60" every
    // other glEnable still reaches the driver. glBlendFunc has no number and is dropped for all
    // its factors.
    const Case cases[] = {
        {"glEnable:0x0B60", 18, "GL_EXP fog"},       // GL_FOG
        {"glEnable:0x0B50", 11, "lighting"},         // GL_LIGHTING
        {"glEnable:0x0DE1", 13, "texture from BMP"}, // GL_TEXTURE_2D
        {"glBlendFunc", 15, "blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        // Demo03 runs under the same preloaded library as a control: it has to pass, so the
        // failure comes from the dropped call and not from the preloading.
        test::RunResult run = test::RunQuillory(
            {"--validate", "--headless", "--demo", std::to_string(c.user), "--demo", "3"},
            {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY, std::string("QUILLORY_DROP_GL=") + c.drop,
             // The sanitizers' runtime would insist on coming first.
             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        EXPECT_EQ(run.status, 1) << run.err;
        std::vector<std::string> lines = DemoLines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        char fail[32];
        // Two digits, as the program prints them: for 11 the text is "Demo11 FAIL frame ", 18
        // characters, which fits the buffer with its closing zero.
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
    EXPECT_EQ(lines[1].rfind("Demo18 CRASH the run ended by signal", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Demo02 ok");
}

// A driver that hangs in Demo18, crashes in Demo20 and crashes every second time in Demo27: one
// run tells the three apart, fails on them while no list names them, and passes once the lists
// it wrote itself (failures.csv) and a list of flakes are given.
TEST(RunnerStates, AHangACrashAndAFlakeAreToldApartAndListed) {
    TempFolder dir;
    fs::path count = dir.path() / "count", results = dir.path() / "results";
    const std::vector<std::string> driver = {
        "LD_PRELOAD=" QUILLORY_FAKE_DRIVER_LIBRARY, "QUILLORY_FAKE_DRIVER_COUNT=" + count.string(),
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    const std::vector<std::string> demos = {"--demo", "18", "--demo", "20",
                                            "--demo", "27", "--demo", "1"};
    std::vector<std::string> args = {
        "--validate", "--headless",      "--jobs", "4",         "--timeout",
        "3",          "--flake-retries", "1",      "--results", results.string()};
    args.insert(args.end(), demos.begin(), demos.end());
    test::RunResult run = test::RunQuillory(args, driver);
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = DemoLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0].rfind("Demo18 TIMEOUT no answer within 3 s", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Demo20 CRASH the run ended by signal 6", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Demo27 flake: the run ended by signal 6", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("a new flake"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "Demo01 ok");
    EXPECT_EQ(Lines(run.out).back(),
              "quillory-validate: fail, 1 passed, 0 failed, 1 crashed, 1 timed out, 1 flaky, 0 "
              "expected failures, 0 unexpected passes, 0 skipped, 0 missing, exit_code: 1");
    std::string csv = ReadText(results / "results.csv");
    EXPECT_TRUE(std::regex_match(csv, std::regex("Demo18,Timeout,[0-9.]+\nDemo20,Crash,[0-9.]+\n"
                                                 "Demo27,Flake,[0-9.]+\nDemo01,Pass,[0-9.]+\n")))
        << csv;
    EXPECT_EQ(ReadText(results / "failures.csv"), "Demo18,Timeout\nDemo20,Crash\n");
    std::string xml = ReadText(results / "results.xml");
    EXPECT_NE(xml.find("<error type=\"timeout\" message=\"Demo18 TIMEOUT"), std::string::npos);
    EXPECT_NE(xml.find("<error type=\"crash\" message=\"Demo20 CRASH"), std::string::npos);
    EXPECT_NE(xml.find("errors=\"2\""), std::string::npos);
    // As CI servers read it: valid against what their JUnit readers accept, and each case's
    // result as junitparser sees it. A <testsuites> that counts skipped tests is not.
    const char* read = "import sys\n"
                       "from lxml import etree\n"
                       "from junitparser import JUnitXml\n"
                       "schema = etree.XMLSchema(etree.parse(sys.argv[1]))\n"
                       "if not schema.validate(etree.parse(sys.argv[2])):\n"
                       "    sys.exit('invalid: ' + str(schema.error_log.last_error))\n"
                       "for suite in JUnitXml.fromfile(sys.argv[2]):\n"
                       "    for case in suite:\n"
                       "        kinds = [type(r).__name__ for r in case.result]\n"
                       "        print(case.name, ','.join(kinds) or 'Pass')\n";
    const std::string schema = QUILLORY_SOURCE_DIR "/tests/validation/junit_reports.xsd";
    // Debian's Python, which has the packages: another python3 may come first in PATH.
    test::RunResult junit =
        test::Run({"/usr/bin/python3", "-c", read, schema, (results / "results.xml").string()});
    EXPECT_EQ(junit.status, 0) << junit.err;
    EXPECT_EQ(junit.out, "Demo18 Error\nDemo20 Error\nDemo27 Pass\nDemo01 Pass\n") << junit.err;
    std::string counted = xml;
    counted.replace(counted.find("<testsuites "), 12, "<testsuites skipped=\"0\" ");
    WriteText(dir.path() / "counted.xml", counted);
    junit =
        test::Run({"/usr/bin/python3", "-c", read, schema, (dir.path() / "counted.xml").string()});
    EXPECT_NE(junit.status, 0);
    EXPECT_NE(junit.err.find("invalid:"), std::string::npos) << junit.err;

    // The run's own list of failures checked in, the flake listed (and one that never fails),
    // the hanging demo skipped: every result is as expected.
    fs::path fails = dir.path() / "fails.txt", flakes = dir.path() / "flakes.txt",
             skips = dir.path() / "skips.txt";
    fs::copy_file(results / "failures.csv", fails);
    WriteText(flakes, "# flaky on this driver\nDemo2[7]\nDemo0[5]\n");
    WriteText(skips, "Demo1[8]\n");
    fs::remove(count);
    args = {"--validate", "--headless",  "--jobs",       "4",        "--timeout",
            "3",          "--expect",    fails.string(), "--flakes", flakes.string(),
            "--skips",    skips.string()};
    args.insert(args.end(), demos.begin(), demos.end());
    run = test::RunQuillory(args, driver);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    lines = DemoLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "Demo18 skipped (on the list of skips)");
    EXPECT_EQ(lines[1].rfind("Demo20 FAIL the run ended by signal 6", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("; expected"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("; on the list of flakes"), std::string::npos) << lines[2];
    EXPECT_NE(run.out.find("\nflakes listed that did not fail here, perhaps stale: Demo0[5]\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Lines(run.out).back(),
              "quillory-validate: pass, 1 passed, 0 failed, 0 crashed, 0 timed out, 1 flaky, 1 "
              "expected failures, 0 unexpected passes, 1 skipped, 0 missing, exit_code: 0");
}

// Two runs, before and after a driver lost fog, as piglit's own summaries read them: the
// regression is listed, in the console and on the page.
TEST(RunnerStates, PiglitSummariesTellTheRegressionBetweenTwoRuns) {
    if (!test::InPath("piglit"))
        GTEST_SKIP() << "piglit is not installed";
    TempFolder dir;
    fs::path before = dir.path() / "before", after = dir.path() / "after";
    std::vector<std::string> args = {"--validate", "--headless", "--demo",          "1",
                                     "--demo",     "18",         "--flake-retries", "0",
                                     "--results"};
    std::vector<std::string> first = args, second = args;
    first.push_back(before.string());
    second.push_back(after.string());
    EXPECT_EQ(test::RunQuillory(first).status, 0);
    EXPECT_EQ(test::RunQuillory(second, {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY,
                                         "QUILLORY_DROP_GL=glEnable:0x0B60",
                                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"})
                  .status,
              1);
    test::RunResult console =
        test::Run({"piglit", "summary", "console", "-r", (before / "piglit").string(),
                   (after / "piglit").string()});
    EXPECT_EQ(console.status, 0) << console.err;
    EXPECT_NE(console.out.find("quillory/demo18: pass fail"), std::string::npos) << console.out;
    EXPECT_EQ(console.out.find("quillory/demo01"), std::string::npos) << console.out;
    fs::path page = dir.path() / "page";
    test::RunResult html = test::Run({"piglit", "summary", "html", page.string(),
                                      (before / "piglit").string(), (after / "piglit").string()});
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_NE(ReadText(page / "regressions.html").find("demo18"), std::string::npos);
}

// A driver that fails everything must not fill the disk: past the cap a failing frame keeps its
// thumbnail alone, and the page says its full pictures were left out.
TEST(RunnerStates, TheResultsFolderKeepsFullPicturesOfTheFirstFailuresOnly) {
    TempFolder dir;
    fs::path results = dir.path() / "results";
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--demo", "18", "--flake-retries", "0", "--results",
         results.string(), "--results-failures", "1"},
        {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY, "QUILLORY_DROP_GL=glEnable:0x0B60",
         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    EXPECT_EQ(run.status, 1);
    std::vector<int> frames;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(QUILLORY_SOURCE_DIR) / "data/references"))
        if (entry.path().filename().string().rfind("demo18-", 0) == 0)
            frames.push_back(std::stoi(entry.path().filename().string().substr(7, 4)));
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 2u);
    auto name = [](int frame, const char* kind) {
        std::string file = FrameFileName(18, frame);
        return file.substr(0, file.size() - 4) + "-" + kind + ".png";
    };
    for (const char* kind : {"got", "ref", "diff", "thumb"})
        EXPECT_TRUE(fs::exists(results / name(frames[0], kind))) << kind;
    EXPECT_TRUE(fs::exists(results / name(frames[1], "thumb")));
    for (const char* kind : {"got", "ref", "diff"})
        EXPECT_FALSE(fs::exists(results / name(frames[1], kind))) << kind;
    EXPECT_NE(ReadText(results / "index.html").find("its full pictures left out"),
              std::string::npos);
    test::RunResult alone =
        test::RunQuillory({"--validate", "--headless", "--results-failures", "3"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--results-failures goes with --results"), std::string::npos)
        << alone.err;
}

// Four shards, each its own job, check every demo once, with the whole run's results.
TEST(RunnerStates, ShardsTogetherAreTheWholeRun) {
    auto results = [](std::vector<std::string> more) {
        std::vector<std::string> args = {"--validate", "--headless", "--jobs", "2"};
        for (int demo = 1; demo <= 9; ++demo)
            args.insert(args.end(), {"--demo", std::to_string(demo)});
        args.insert(args.end(), more.begin(), more.end());
        test::RunResult run = test::RunQuillory(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return DemoLines(run.out);
    };
    std::vector<std::string> whole = results({}), shards;
    for (int start = 1; start <= 4; ++start) {
        std::vector<std::string> shard =
            results({"--fraction", "4", "--fraction-start", std::to_string(start)});
        EXPECT_EQ(shard.size(), start == 1 ? 3u : 2u);
        shards.insert(shards.end(), shard.begin(), shard.end());
    }
    std::sort(shards.begin(), shards.end());
    EXPECT_EQ(shards, whole);
    test::RunResult beyond =
        test::RunQuillory({"--validate", "--fraction", "2", "--fraction-start", "3"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.err.find("--fraction-start 3 is beyond --fraction 2"), std::string::npos)
        << beyond.err;
}

} // namespace
