// A Wayland compositor of the test's own, without a GPU or a screen, with a private runtime folder
// and socket, stopped with the object: Weston's headless back end (it runs as root) for frames, or
// sway's (which refuses root, so it runs as `nobody`) for input. Tests that need one skip
// themselves where it is not installed.
#pragma once

#include "support/test_support.h"
#include "support/text_file.h"

#include <filesystem>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

class Compositor {
  public:
    enum class Kind { Weston, Sway };

    explicit Compositor(Kind kind) : kind_(kind) {
        namespace fs = std::filesystem;
        runtime_ = folder_.path() / "runtime";
        fs::create_directory(runtime_);
        chmod(runtime_.c_str(), 0700);
        if (kind == Kind::Weston) {
            server_ = std::make_unique<Child>(
                std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                         "--socket=quillory-test", "--idle-time=0"},
                std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_.string()});
        } else {
            passwd* nobody = getpwnam("nobody");
            if (!nobody)
                return;
            // sway reaches its runtime folder and configuration as that user; the test's own
            // folder only lets it through.
            chmod(folder_.path().c_str(), 0711);
            if (chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return;
            fs::path config = folder_.path() / "sway.conf";
            // The window at the layout's origin without borders, so that layout and window
            // coordinates are the same.
            WriteText(config,
                      "xwayland disable\n"
                      "default_border none\n"
                      "default_floating_border none\n"
                      "for_window [app_id=\"quillory\"] floating enable, move position 0 0\n");
            chmod(config.c_str(), 0644);
            server_ = std::make_unique<Child>(std::vector<std::string>{
                "runuser", "-u", "nobody", "--", "env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY",
                "XDG_RUNTIME_DIR=" + runtime_.string(), "WLR_BACKENDS=headless",
                "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", config.string()});
        }
        // Ready once its socket is there, and for sway its control socket too.
        bool ended = false;
        auto ready = [&] {
            ended = server_->Wait(0).has_value();
            FindSockets();
            return ended || (!socket_.empty() && (kind == Kind::Weston || !control_.empty()));
        };
        if (!server_->started() || !WaitUntil(ready) || ended)
            socket_.clear();
    }
    ~Compositor() { Stop(); }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The socket as WAYLAND_DISPLAY takes it (an absolute path); empty when it did not start.
    const std::string& socket() const { return socket_; }
    // sway's control socket, for swaymsg (SWAYSOCK).
    const std::string& control() const { return control_; }
    std::string Log() const { return server_ ? server_->err() : std::string(); }
    void Stop() {
        if (server_)
            server_->Terminate(5);
    }
    void Kill() {
        if (server_)
            server_->Terminate(0);
    }

    static bool Installed(Kind kind) {
        return kind == Kind::Weston ? InPath("weston") : InPath("sway") && InPath("runuser");
    }

  private:
    void FindSockets() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_socket(error))
                continue;
            if (name.starts_with("sway-ipc."))
                control_ = entry.path().string();
            else if (kind_ == Kind::Weston ? name == "quillory-test" : name.starts_with("wayland-"))
                socket_ = entry.path().string();
        }
    }

    Kind kind_;
    TempFolder folder_;
    std::filesystem::path runtime_;
    std::unique_ptr<Child> server_;
    std::string socket_;
    std::string control_;
};

} // namespace test
