// Captures stopped from outside: a frame being written when Ctrl-C or a kill arrives must not be
// left behind half-written.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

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
        test::TempDir dir;
        // Every frame of the start-up demo is captured; the signal is sent while one is being
        // written.
        std::vector<std::string> args = {QUILLORY_BINARY, "--headless", "--no-sleep", "--capture",
                                         dir.path().string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // A shell may have started this test with SIGINT ignored; the program gets the default.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, signalNumber);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!Writing(dir.path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(pid, signalNumber);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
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
