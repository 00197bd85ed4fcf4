// Captures stopped from outside: a frame being written when Ctrl-C or a kill arrives must not be
// left behind half-written.
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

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
        test::WaitUntil([&] { return test::Writing(dir.path()); }, 120,
                        std::chrono::microseconds(200));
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
// run with the file named in one line, the frames before it and the one still being written are
// whole, and the report holds the runs so far, the one stopped marked so.
TEST(Capture, AFrameThatCannotBeWrittenStopsTheRun) {
    TempFolder dir, reportFolder;
    fs::path report = reportFolder.path() / "times.json";
    fs::create_directory(dir.path() / "demo17-0001.png");
    test::RunResult result =
        test::RunQuillory({"--headless", "--no-sleep", "--demo", "1", "--demo", "17", "--capture",
                           dir.path().string(), "--report", report.string()});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> lines = test::Lines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(
        lines[0].starts_with("quillory: cannot write " + (dir.path() / "demo17-0001.png").string()))
        << result.err;
    EXPECT_TRUE(lines[0].ends_with("; the run stops here")) << result.err;
    // Frame 1's failure is heard when frame 3 is saved, frame 2 being written.
    fs::remove(dir.path() / "demo17-0001.png");
    EXPECT_EQ(test::Files(dir.path()),
              (std::vector<std::string>{"demo01-0000.png", "demo17-0000.png", "demo17-0002.png"}));
    EXPECT_EQ(test::BrokenFrames(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(test::ReadPng(dir.path() / "demo17-0002.png").width, 800);
    EXPECT_EQ(test::ReportedRuns(report),
              (std::vector<std::string>{"1 1 1 false false", "17 1 3 true true"}))
        << test::ReadText(report);
}

} // namespace
