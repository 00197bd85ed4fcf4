// Captures stopped from outside: a frame being written when Ctrl-C or a kill arrives must not be
// left behind half-written.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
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
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!Writing(dir.path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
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

} // namespace
