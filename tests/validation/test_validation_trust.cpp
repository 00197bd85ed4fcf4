// What makes a validation result trustworthy beyond the pictures: a driver that cannot start is
// one clear error, the GL errors a run raises are the ones its demo raises on purpose, and the
// EGL configuration is the one the references were drawn with.
#include "demos/demo_index.h"
#include "launcher/driver_checks.h"
#include "launcher/validation_report.h"
#include "platform/temp_folder.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using test::DemoLines;
using test::Lines;

// A driver whose EGL configurations with alpha bits come first ("alpha-first") or alone
// ("alpha-only").
std::vector<std::string> WithAlphaConfigs(const std::string& order) {
    return {"LD_PRELOAD=" QUILLORY_ALPHA_CONFIGS_LIBRARY, "QUILLORY_EGL_CONFIGS=" + order,
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
}

const fs::path kReferences = fs::path(QUILLORY_SOURCE_DIR) / "data" / "references";

// The environment that puts a driver that gets GL's errors wrong in front of the real one.
std::vector<std::string> WithGlErrorFaults(const std::string& fault) {
    std::vector<std::string> environment = {"LD_PRELOAD=" QUILLORY_GL_ERROR_FAULTS_LIBRARY,
                                            // The sanitizers' runtime would insist on coming first.
                                            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    if (!fault.empty())
        environment.push_back(fault);
    return environment;
}

std::vector<std::string> OurLines(const std::string& err) {
    std::vector<std::string> ours;
    for (const std::string& line : Lines(err))
        if (line.rfind("quillory: ", 0) == 0)
            ours.push_back(line);
    return ours;
}

// Whatever the command and however many workers start, the user reads one line that names the
// EGL failure and the driver asked for, and no demo's line; nothing suggests an option they gave
// or one they never gave.
TEST(DriverThatCannotStart, EndsTheCommandWithOneLine) {
    TempFolder dir;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        const char* says; // besides the EGL call that failed
    };
    const Case cases[] = {
        {{"--validate", "--headless", "--jobs", "4"},
         {"GALLIUM_DRIVER=nonexistent"},
         "(GALLIUM_DRIVER=nonexistent) cannot start here"},
        {{"--validate", "--headless", "--jobs", "1", "--demo", "17", "--demo", "2"},
         {"MESA_LOADER_DRIVER_OVERRIDE=zink", "GALLIUM_DRIVER=zink"},
         "(GALLIUM_DRIVER=zink MESA_LOADER_DRIVER_OVERRIDE=zink) cannot start here"},
        {{"--gallery", (dir.path() / "g.png").string(), "--demo", "3"},
         {"GALLIUM_DRIVER=nonexistent"},
         "cannot start here"},
        {{"--make-references", (dir.path() / "refs").string(), "--demo", "3"},
         {"GALLIUM_DRIVER=nonexistent"},
         "cannot start here"},
        // No EGL library at all: the advice is about the installation, and --headless was given.
        {{"--validate", "--headless", "--demo", "1", "--demo", "2"},
         {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/quillory-no-vendor.json"},
         "check that Mesa's EGL and GLES libraries are installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " with " + c.environment[0]);
        test::RunResult run = test::RunQuillory(c.args, c.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.find("Demo"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("renderer:"), std::string::npos) << run.out;
        std::vector<std::string> ours = OurLines(run.err);
        ASSERT_EQ(ours.size(), 1u) << run.err;
        EXPECT_EQ(ours[0].rfind("quillory: EGL: egl", 0), 0u) << ours[0];
        EXPECT_NE(ours[0].find(" failed (EGL_"), std::string::npos) << ours[0];
        EXPECT_NE(ours[0].find(c.says), std::string::npos) << ours[0];
        EXPECT_EQ(ours[0].find("--headless"), std::string::npos) << ours[0];
        EXPECT_EQ(run.err.find("--capture-frames"), std::string::npos) << run.err;
    }
}

// zink without a Vulkan device is the case met in practice; the line says how to give it one.
TEST(DriverThatCannotStart, ZinkIsToldHowToFindAVulkanDevice) {
    test::RunResult run =
        test::RunQuillory({"--validate", "--headless", "--demo", "1"},
                          {"GALLIUM_DRIVER=zink", "VK_ICD_FILENAMES=/nonexistent"});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> ours = OurLines(run.err);
    ASSERT_EQ(ours.size(), 1u) << run.err;
    EXPECT_NE(ours[0].find("LIBGL_ALWAYS_SOFTWARE=1"), std::string::npos) << ours[0];
}

// The runner reads the errors after the set-up and after every frame, and the run's report
// carries them to validation: which error, the first read that found it (-1: the set-up) and
// how many did.
TEST(GlErrors, TheRunsReportCarriesThemToValidation) {
    TempFolder dir;
    struct Case {
        int demo;
        const char* fault;
        std::vector<GlErrorSeen> seen;
    };
    const Case cases[] = {
        {8, "", {{GL_INVALID_VALUE, 0, 1}}},   // its frame sets the bad frustum
        {16, "", {{GL_INVALID_VALUE, -1, 1}}}, // its set-up does
        {17, "", {}},
        {17, "QUILLORY_ERROR_AFTER=glClear", {{GL_INVALID_ENUM, 0, 3}}},
        {17, "QUILLORY_ERROR_AFTER=glClear:2", {{GL_INVALID_ENUM, 1, 1}}},
        {16, "QUILLORY_ERROR_AFTER=glClear", {{GL_INVALID_VALUE, -1, 1}, {GL_INVALID_ENUM, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Demo" + std::to_string(c.demo) + " " + c.fault);
        fs::path report = dir.path() / "run.json";
        test::RunResult run =
            test::RunQuillory({"--headless", "--no-sleep", "--demo", std::to_string(c.demo),
                               "--frames", "3", "--report", report.string()},
                              WithGlErrorFaults(c.fault));
        ASSERT_EQ(run.status, 0) << run.err;
        RunInfo info = ParseRunInfo(test::ReadText(report));
        ASSERT_TRUE(info.known);
        ASSERT_EQ(info.glErrors.size(), c.seen.size()) << info.record;
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            EXPECT_EQ(info.glErrors[i].code, c.seen[i].code) << info.record;
            EXPECT_EQ(info.glErrors[i].firstFrame, c.seen[i].firstFrame) << info.record;
            EXPECT_EQ(info.glErrors[i].frameCount, c.seen[i].frameCount) << info.record;
        }
    }
}

// A CSV report has them in one field, after the others.
TEST(GlErrors, TheCsvReportHasThemInItsLastField) {
    TempFolder dir;
    fs::path report = dir.path() / "runs.csv";
    test::RunResult run = test::RunQuillory(
        {"--headless", "--no-sleep", "--demo", "8", "--demo", "3", "--report", report.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(test::ReadText(report));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(",interrupted,gl_errors")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(",\"GL_INVALID_VALUE first_frame=0 frame_count=1\""))
        << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",false,false,\"\"")) << lines[2];
}

TEST(GlErrors, AFaultNamesTheErrorRaisedAndTheErrorMissing) {
    const Demo& frustum = *FindDemo(8);
    const Demo& plain = *FindDemo(3);
    const std::string missing = "no GL_INVALID_VALUE from glFrustumx with zNear -2 "
                                "(SetPerspective), which the demo raises on purpose";
    struct Case {
        const Demo* demo;
        std::vector<GlErrorSeen> seen;
        std::string fault;
    };
    const Case cases[] = {
        {&frustum, {{GL_INVALID_VALUE, 0, 1}}, ""},
        {&plain, {}, ""},
        {&frustum, {}, missing},
        {&frustum,
         {{GL_INVALID_VALUE, 0, 1}, {GL_INVALID_ENUM, -1, 1}},
         "GL_INVALID_ENUM in the set-up, which the demo does not raise on purpose"},
        {&plain,
         {{GL_INVALID_OPERATION, 4, 3}},
         "GL_INVALID_OPERATION in frame 4 and 2 more frames, which the demo does not raise on "
         "purpose"},
        {&frustum,
         {{0x1234, 7, 1}},
         "GL error 0x1234 in frame 7, which the demo does not raise on purpose; " + missing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlErrorFault(*c.demo, c.seen), c.fault) << c.fault;
}

// A driver that accepts the frustum GL must reject draws the same picture (it leaves the matrix
// alone): only the missing error tells, and the line names the call. An error raised where no
// demo raises one fails that demo, naming the frame; the demos beside them pass.
TEST(GlErrors, ValidationFailsADriverThatGetsThemWrong) {
    struct Case {
        const char* fault;
        std::vector<std::string> demos;
        std::vector<std::string> lines; // how each demo's line begins
    };
    const Case cases[] = {
        {"QUILLORY_ACCEPT_BAD_FRUSTUM=1",
         {"8", "22", "3"},
         {"Demo08 FAIL no GL_INVALID_VALUE from glFrustumx with zNear -2 (SetPerspective), which "
          "the demo raises on purpose (exercises: ",
          "Demo22 FAIL no GL_INVALID_VALUE from glFrustumx", "Demo03 ok"}},
        {"QUILLORY_ERROR_AFTER=glClear:5",
         {"17", "3"},
         {"Demo17 FAIL GL_INVALID_ENUM in frame 4, which the demo does not raise on purpose "
          "(exercises: ",
          "Demo03 ok"}},
        {"QUILLORY_ERROR_AFTER=glBindTexture",
         {"17", "8", "3"},
         {"Demo17 FAIL GL_INVALID_ENUM in the set-up, which", "Demo08 ok", "Demo03 ok"}},
        // The library in front, doing nothing wrong.
        {"", {"8", "17", "3"}, {"Demo08 ok", "Demo17 ok", "Demo03 ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // One worker, so that the count of calls is the first demo's; no run again, in which
        // the count would be past the fault.
        std::vector<std::string> args = {"--validate", "--headless",      "--jobs",
                                         "1",          "--flake-retries", "0"};
        for (const std::string& demo : c.demos)
            args.insert(args.end(), {"--demo", demo});
        test::RunResult run = test::RunQuillory(args, WithGlErrorFaults(c.fault));
        EXPECT_EQ(run.status, *c.fault ? 1 : 0) << run.err;
        std::vector<std::string> lines = DemoLines(run.out);
        ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

// References are not taken from such a driver: the demo's are kept as they were, the others made.
TEST(GlErrors, MakingReferencesRefusesADemoWhoseErrorsAreWrong) {
    TempFolder dir;
    test::RunResult run =
        test::RunQuillory({"--make-references", dir.path().string(), "--demo", "8", "--demo", "3"},
                          WithGlErrorFaults("QUILLORY_ACCEPT_BAD_FRUSTUM=1"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillory: Demo08: no GL_INVALID_VALUE from glFrustumx with zNear -2 "
                       "(SetPerspective), which the demo raises on purpose; its references are "
                       "kept as they were\n");
    EXPECT_FALSE(fs::exists(dir.path() / "demo08-0000.png"));
    EXPECT_TRUE(fs::exists(dir.path() / "demo03-0000.png"));
}

// On the driver the references were made with, every demo raises just the errors its record
// names.
TEST(GlErrors, EveryDemoRaisesWhatItsRecordSaysOnTheReferencesDriver) {
    test::RunResult run = test::RunQuillory({"--validate", "--headless"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Lines(test::BeforeRunnerLine(run.out)).back(), "33 ok, 0 failed");
}

// The references' configuration is kept beside them, and read back as written; a file that does
// not say all six sizes is refused, naming what is missing.
TEST(EglConfig, TheReferencesFileReadsBackAndRefusesWhatItCannotRead) {
    EglConfigSummary config;
    std::string error;
    ASSERT_TRUE(ReadReferenceConfig(kReferences, config, error)) << error;
    // What the references were made with, on llvmpipe.
    EXPECT_EQ(EglConfigLine(config),
              "id 1: red 8, green 8, blue 8, alpha 0, depth 24, stencil 8, surfaces pbuffer");
    EglConfigSummary again;
    ASSERT_TRUE(ParseReferenceConfig(ReferenceConfigText(config), again, error)) << error;
    EXPECT_EQ(EglConfigLine(again), EglConfigLine(config));
    EXPECT_EQ(EglConfigOption(config), (std::vector<std::string>{"--egl-config", "8,8,8,0,24,8"}));

    struct Case {
        const char* text;
        const char* error;
    };
    const Case bad[] = {
        {"red 8, green 8, blue 8, alpha 0, depth 24\n", "it names no stencil size"},
        {"red 8, green 8, blue 8, alpha x, depth 24, stencil 8\n",
         "the alpha size \"x\" is not a number of bits"},
        {"# red 8, green 8, blue 8, alpha 0, depth 24, stencil 8\n", "it names no red size"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(ParseReferenceConfig(c.text, config, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // A folder of references older than the file: nothing is asked of the driver.
    TempFolder empty;
    ASSERT_TRUE(ReadReferenceConfig(empty.path(), config, error));
    EXPECT_EQ(config.id, 0);
}

// Demos 28 and 29 blend by destination alpha. A driver that lists configurations with alpha bits
// first draws them otherwise with no fault of its own: validation's runs ask for the references'
// configuration, and where the driver has none like it, those two are not compared instead of
// failed. Without the references' record the same driver fails them.
TEST(EglConfig, ValidationDrawsWithTheReferencesConfiguration) {
    TempFolder dir;
    fs::path unrecorded = dir.path() / "unrecorded", alpha8 = dir.path() / "alpha8";
    fs::copy(kReferences, unrecorded);
    fs::remove(unrecorded / "egl_config.txt");
    fs::copy(kReferences, alpha8);
    test::WriteText(alpha8 / "egl_config.txt",
                    "red 8, green 8, blue 8, alpha 8, depth 24, stencil 8, surfaces pbuffer\n");
    const std::string notCompared =
        " not compared: they blend by destination alpha, and the driver has no EGL "
        "configuration with alpha 0 as the references were drawn with (it drew with alpha 8)";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        fs::path references;
        int status;
        std::string alpha; // in the header's configuration
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"alpha first",
         WithAlphaConfigs("alpha-first"),
         kReferences,
         0,
         "alpha 0",
         {"Demo28 ok", "Demo29 ok", "Demo03 ok", "3 ok, 0 failed"}},
        {"alpha first, no record",
         WithAlphaConfigs("alpha-first"),
         unrecorded,
         1,
         "alpha 8",
         {"Demo28 FAIL frame 30: ", "Demo29 FAIL frame 30: ", "Demo03 ok", "1 ok, 2 failed"}},
        {"alpha only",
         WithAlphaConfigs("alpha-only"),
         kReferences,
         0,
         "alpha 8",
         {"Demo28 frames 30, 999" + notCompared, "Demo29 frames 30, 99" + notCompared, "Demo03 ok",
          "1 ok, 0 failed, not compared (EGL configuration): Demo28, Demo29"}},
        // The runs take what the record says, though the driver lists another first.
        {"record of alpha 8",
         {},
         alpha8,
         1,
         "alpha 8",
         {"Demo28 FAIL frame 30: ", "Demo29 FAIL frame 30: ", "Demo03 ok", "1 ok, 2 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunResult run =
            test::RunQuillory({"--validate", "--headless", "--references", c.references.string(),
                               "--demo", "28", "--demo", "29", "--demo", "3"},
                              c.environment);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        std::vector<std::string> lines = Lines(test::BeforeRunnerLine(run.out));
        ASSERT_GE(lines.size(), 2u + c.lines.size()) << run.out;
        EXPECT_NE(lines[1].find(", " + c.alpha + ","), std::string::npos) << lines[1];
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

// A normal run takes the driver's first configuration as it always has; only validation's and
// the references' runs ask for one.
TEST(EglConfig, ANormalRunTakesTheDriversFirst) {
    TempFolder dir;
    fs::path report = dir.path() / "run.json";
    test::RunResult run = test::RunQuillory(
        {"--headless", "--no-sleep", "--demo", "28", "--frames", "1", "--report", report.string()},
        WithAlphaConfigs("alpha-first"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ParseRunInfo(test::ReadText(report)).config.alpha, 8);
}

// The workers' option is six sizes, or a usage error.
TEST(EglConfig, TheWorkersOptionTakesSixSizes) {
    struct Case {
        const char* sizes;
        int status;
    };
    const Case cases[] = {{"8,8,8,0,24,8", 0},  {"8,8,8,0,24", 2},   {"8,8,8,0,24,8,1", 2},
                          {"8,8,8,-1,24,8", 2}, {"a,8,8,0,24,8", 2}, {"8,8,8,0,24,", 2}};
    for (const Case& c : cases) {
        test::RunResult run =
            test::RunQuillory({"--headless", "--no-sleep", "--demo", "1", "--egl-config", c.sizes});
        EXPECT_EQ(run.status, c.status) << c.sizes << ": " << run.err;
    }
}

// --make-references records the configuration its frames were drawn with, asking for the one
// already recorded there; where the driver lacks it, it says that the folder now mixes two.
TEST(EglConfig, MakingReferencesRecordsTheConfiguration) {
    TempFolder dir;
    fs::path fresh = dir.path() / "fresh", kept = dir.path() / "kept";
    test::RunResult run = test::RunQuillory({"--make-references", fresh.string(), "--demo", "3"},
                                            WithAlphaConfigs("alpha-first"));
    ASSERT_EQ(run.status, 0) << run.err;
    EglConfigSummary config;
    std::string error;
    ASSERT_TRUE(ReadReferenceConfig(fresh, config, error)) << error;
    EXPECT_EQ(config.alpha, 8); // nothing recorded to ask for: the driver's first
    EXPECT_EQ(run.err, "");

    fs::copy(kReferences, kept);
    run = test::RunQuillory({"--make-references", kept.string(), "--demo", "3"},
                            WithAlphaConfigs("alpha-first"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(ReadReferenceConfig(kept, config, error)) << error;
    EXPECT_EQ(config.alpha, 0);
    EXPECT_EQ(run.err, "");

    run = test::RunQuillory({"--make-references", kept.string(), "--demo", "3"},
                            WithAlphaConfigs("alpha-only"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(ReadReferenceConfig(kept, config, error)) << error;
    EXPECT_EQ(config.alpha, 8);
    EXPECT_NE(
        run.err.find("quillory: the folder's other references were drawn with red 8, green "
                     "8, blue 8, alpha 0, depth 24, stencil 8, surfaces pbuffer, these with "),
        std::string::npos)
        << run.err;
}

// The results folder tells a CI system and a person the same: the JUnit file and the page carry
// the missing error and the reason frames were not compared.
TEST(ValidationResults, NameTheGlErrorAndTheFramesNotCompared) {
    TempFolder dir;
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--demo", "8", "--demo", "28", "--results",
         (dir.path() / "results").string()},
        {"LD_PRELOAD=" QUILLORY_GL_ERROR_FAULTS_LIBRARY ":" QUILLORY_ALPHA_CONFIGS_LIBRARY,
         "QUILLORY_ACCEPT_BAD_FRUSTUM=1", "QUILLORY_EGL_CONFIGS=alpha-only",
         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string missing = "no GL_INVALID_VALUE from glFrustumx with zNear -2";
    const std::string notCompared = "frames 30, 999 not compared: they blend by destination alpha";
    std::string xml = test::ReadText(dir.path() / "results" / "results.xml");
    EXPECT_NE(xml.find("<failure type=\"new failure\" message=\"Demo08 FAIL " + missing),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<skipped message=\"" + notCompared), std::string::npos) << xml;
    std::string page = test::ReadText(dir.path() / "results" / "index.html");
    EXPECT_NE(page.find("<small>" + missing), std::string::npos);
    EXPECT_NE(page.find("not compared<br><small>" + notCompared), std::string::npos);
}

} // namespace
