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

using test::Lines;

// The environment that puts a driver that gets GL's errors wrong in front of the real one.
std::vector<std::string> WithGlErrorFaults(const std::string& fault) {
    return {"LD_PRELOAD=" QUILLORY_GL_ERROR_FAULTS_LIBRARY, fault,
            // The sanitizers' runtime would insist on coming first.
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
}

std::vector<std::string> DemoLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out))
        if (line.rfind("Demo", 0) == 0)
            lines.push_back(line);
    return lines;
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
        // One worker, so that the count of calls is the first demo's.
        std::vector<std::string> args = {"--validate", "--headless", "--jobs", "1"};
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

// On the driver the references were made with, every demo raises just the errors its record
// names.
TEST(GlErrors, EveryDemoRaisesWhatItsRecordSaysOnTheReferencesDriver) {
    test::RunResult run = test::RunQuillory({"--validate", "--headless"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Lines(run.out).back(), "33 ok, 0 failed");
}

} // namespace
