// What makes a validation result trustworthy beyond the pictures: a driver that cannot start is
// one clear error, the GL errors a run raises are the ones its demo raises on purpose, and the
// EGL configuration is the one the references were drawn with.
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

} // namespace
