// What the program loads: the commands that draw nothing start without the graphics module and
// without any GL, EGL, window, codec or font library; a command that draws loads them.
#include "demos/frame_name.h"
#include "support/run_main.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

namespace fs = std::filesystem;

const fs::path kCard = fs::path(QUILLORY_BUILD_DIR) / "bin" / "SD Card";
const fs::path kMusic = kCard / "[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";

struct Loaded {
    test::RunResult result;
    std::vector<std::string> objects; // every shared object initialised, by path
};

// Runs the program with the dynamic loader saying what it initialises, into a file of its own.
Loaded RunWatchingLoads(const std::vector<std::string>& args,
                        const std::string& binary = QUILLORY_BINARY) {
    TempFolder folder;
    Loaded loaded;
    loaded.result = test::RunQuillory(
        args, {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + (folder.path() / "loads").string()}, binary);
    constexpr std::string_view kInit = "calling init: ";
    for (const std::string& name : test::Files(folder.path())) {
        std::ifstream in(folder.path() / name);
        for (std::string line; std::getline(in, line);)
            if (auto at = line.find(kInit); at != std::string::npos)
                loaded.objects.push_back(line.substr(at + kInit.size()));
    }
    return loaded;
}

// libc, nettle for --tag's digests, glibc's own character set converters, and the C++ and
// sanitizer runtimes of a sanitizer build.
bool MayLoad(const fs::path& object) {
    if (object.parent_path().filename() == "gconv")
        return true;
    std::string name = object.filename().string();
    for (std::string_view allowed : {"ld-linux", "libc.so", "libm.so", "libnettle.so", "libasan.so",
                                     "libubsan.so", "libstdc++.so", "libgcc_s.so"})
        if (name.starts_with(allowed))
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(StartUp, CommandsThatDrawNothingLoadNoGraphicsLibrary) {
    ASSERT_TRUE(fs::is_directory(kMusic)) << kMusic;
    std::string track;
    for (const auto& entry : fs::directory_iterator(kMusic))
        if (entry.path().extension() == ".mp3")
            track = entry.path().string();
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version"},
        {"--list"},
        {"--tag", track},
        {"--tag", kMusic.string()},
        {"--scan", kCard.string()},
        {"--scan", "/no/such/folder"},
        {"--demo", "40"},
        {"--codepage", "949", "--tag", track},
    };
    for (const auto& args : commands) {
        Loaded loaded = RunWatchingLoads(args);
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        EXPECT_NE(loaded.result.status, -1) << loaded.result.err;
        ASSERT_FALSE(loaded.objects.empty()) << "the loader said nothing";
        for (const std::string& object : loaded.objects)
            EXPECT_TRUE(MayLoad(object)) << object << " loaded by " << args[0];
    }
}

// The other side, which also shows that the watching above sees what is loaded.
TEST(StartUp, ACommandThatDrawsLoadsTheModuleWithGlAndEgl) {
    Loaded loaded = RunWatchingLoads({"--headless", "--no-sleep", "--demo", "1"});
    ASSERT_EQ(loaded.result.status, 0) << loaded.result.err;
    std::string objects = Joined(loaded.objects);
    for (const char* name : {"/quillory-graphics.so", "/libEGL.so", "/libGLESv1_CM.so"})
        EXPECT_NE(objects.find(name), std::string::npos) << name << " not in\n" << objects;
}

// A library preloaded to watch or change GL calls, as a tracing tool is, gets the demos' calls
// though the module loads GL, and finds the real ones after itself.
TEST(StartUp, APreloadedLibraryChangesAGlCallAndPassesItOn) {
    TempFolder frames;
    // A sanitizer build wants its runtime first; this library has none.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    test::RunResult run =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "3", "--capture",
                           frames.path().string(), "--capture-frames", "0"},
                          {"LD_PRELOAD=" QUILLORY_RED_CLEAR_COLOUR, "ASAN_OPTIONS=" + asanOptions});
    ASSERT_EQ(run.status, 0) << run.err;
    test::Image frame = test::ReadPng(frames.path() / FrameFileName(3, 0));
    ASSERT_FALSE(frame.empty());
    // Demo03 clears to black around its triangle.
    const std::uint8_t* corner = frame.AtGl(0, 0);
    EXPECT_EQ(std::vector<int>(corner, corner + 3), (std::vector<int>{255, 0, 0}));
}

TEST(StartUp, WithoutItsGraphicsModuleTheProgramSaysWhatIsMissing) {
    // A copy of the program alone: the commands that draw nothing still run.
    TempFolder dir;
    fs::path copy = dir.path() / "bin" / "quillory";
    fs::create_directories(copy.parent_path());
    fs::copy_file(QUILLORY_BINARY, copy);
    test::RunResult version = test::RunQuillory({"--version"}, {}, copy.string());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quillory ", 0), 0u) << version.out;
    EXPECT_EQ(test::RunQuillory({"--list"}, {}, copy.string()).status, 0);

    test::RunResult run = test::RunQuillory({"--headless", "--demo", "1"}, {}, copy.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    std::string module = (dir.path() / "lib" / "quillory" / "quillory-graphics.so").string();
    EXPECT_EQ(run.err.rfind("quillory: cannot load the graphics module " + module + ": ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("; install the program again"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The program's --list reads its own copy of the records' facts; it must say what the records
// themselves say, as --list does in a process that has them.
TEST(StartUp, TheProgramListsWhatTheRecordsSay) {
    testing::internal::CaptureStdout();
    int status = test::RunMain({"--list"});
    std::string fromRecords = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    test::RunResult program = test::RunQuillory({"--list"});
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(program.out, fromRecords);
}

} // namespace
