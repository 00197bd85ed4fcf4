// Captures stopped from outside: a frame being written when Ctrl-C or a kill arrives must not be
// left behind half-written.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether a frame is being written now: its file beside the final name exists.
bool Writing(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".partial")
            return true;
    return false;
}

TEST(Capture, AnInterruptedRunLeavesOnlyWholeFrames) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber == SIGINT ? "SIGINT" : "SIGTERM");
        TempFolder dir;
        // Every frame of the start-up demo is captured; the signal is sent while one is being
        // written. A shell may have started this test with SIGINT ignored; the program gets the
        // default.
        Process program(
            {QUILLORY_BINARY, "--headless", "--no-sleep", "--capture", dir.path().string()},
            {.output = "/dev/null", .defaultSignals = {signalNumber}});
        ASSERT_TRUE(program.started()) << program.error();
        test::WaitUntil([&] { return Writing(dir.path()); }, 120, std::chrono::microseconds(200));
        program.Signal(signalNumber);
        ProcessEnd end = program.Wait();
        EXPECT_EQ(end.signal, signalNumber) << end.status;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
            if (entry.path().extension() != ".png")
                continue;
            test::Image frame = test::ReadPng(entry.path());
            EXPECT_EQ(frame.width, 800) << entry.path();
            EXPECT_EQ(frame.height, 480) << entry.path();
        }
    }
}

// --frames ends a run as a stop would: the last frame is the N-th, and frames asked for beyond
// it are said to be missing.
TEST(Capture, FramesEndsEachRunAfterItsFirstFrames) {
    TempFolder dir;
    test::RunResult result =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "17", "--frames", "3", "--capture",
                           dir.path().string(), "--capture-frames", "1,5,last"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(test::Files(dir.path()) ==
                (std::vector<std::string>{"demo17-0001.png", "demo17-0002.png"}));
    EXPECT_NE(result.err.find("presented frames 0 to 2, so frame 5 was not saved"),
              std::string::npos)
        << result.err;
}

// Frames are written beside the drawing of the next: one that cannot be written still stops the
// run with the file named, and the frames before it are whole.
TEST(Capture, AFrameThatCannotBeWrittenStopsTheRun) {
    TempFolder dir;
    fs::create_directory(dir.path() / "demo17-0001.png");
    test::RunResult result = test::RunQuillory(
        {"--headless", "--no-sleep", "--demo", "17", "--capture", dir.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.err.find("quillory: cannot write " + (dir.path() / "demo17-0001.png").string()),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("the run stops here"), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadPng(dir.path() / "demo17-0000.png").width, 800);
    for (const std::string& name : test::Files(dir.path()))
        EXPECT_EQ(fs::path(name).extension(), ".png") << name;
}

} // namespace
