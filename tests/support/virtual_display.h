// A virtual X server (Xvfb) of the test's own, on a free display number, stopped with the object.
// It never resets, which would drop a client still connecting when the last one before it leaves.
// Tests that need a window skip themselves where Xvfb is not installed.
#pragma once

#include "support/test_support.h"

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace test {

class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // The server writes its display number to the descriptor it inherits.
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            ProcessOptions{.errors = "/dev/null"});
        close(fds[1]);
        std::string number;
        char c = 0;
        while (server_->started() && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (server_) {
            server_->Signal(SIGTERM);
            server_->Wait();
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

    static bool Installed() { return InPath("Xvfb"); }

  private:
    std::unique_ptr<Process> server_;
    std::string display_;
};

} // namespace test
