// A virtual X server (Xvfb) of the test's own, on a free display number, stopped with the object.
// It never resets, which would drop a client still connecting when the last one before it leaves.
// Tests that need a window skip themselves where Xvfb is not installed.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

class VirtualDisplay {
  public:
    // `screen`: width x height x depth, as Xvfb's -screen takes it.
    explicit VirtualDisplay(std::string screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::string fd = std::to_string(fds[1]);
        char xvfb[] = "Xvfb", displayfd[] = "-displayfd", screenOption[] = "-screen", zero[] = "0",
             nolisten[] = "-nolisten", tcp[] = "tcp", noreset[] = "-noreset";
        char* argv[] = {xvfb,          displayfd, fd.data(), screenOption, zero,
                        screen.data(), nolisten,  tcp,       noreset,      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

    static bool Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

} // namespace test
