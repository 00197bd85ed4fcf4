// A virtual X server (Xvfb) of the test's own, on a free display number, stopped with the object.
// It never resets, which would drop a client still connecting when the last one before it leaves.
// Tests that need a window skip themselves where Xvfb is not installed.
#pragma once

#include "support/test_support.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace test {

class VirtualDisplay {
  public:
    // `options`: more of Xvfb's own.
    explicit VirtualDisplay(const std::vector<std::string>& options = {}) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // The server writes its display number to the descriptor it inherits.
        std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1024x768x24",
                                         "-nolisten", "tcp",        "-noreset"};
        args.insert(args.end(), options.begin(), options.end());
        server_ = std::make_unique<Child>(args);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (server_->started() && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

    // Ended, not killed, so that the server takes its lock file and socket with it and leaves
    // nothing for the next server on that display to clear away.
    void Stop() {
        if (server_)
            server_->Terminate(5);
    }

    // What the server has said.
    std::string Log() const { return server_ ? server_->err() : std::string(); }

    static bool Installed() { return InPath("Xvfb"); }

  private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

} // namespace test
