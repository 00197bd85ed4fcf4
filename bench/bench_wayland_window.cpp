// Demo32 in a Wayland window against the same in an X11 window: peak memory and the median frame
// time (from --report), each run a process of its own, taken in pairs one right after the other
// (which goes first alternates), so that a change in the machine's load falls on both of a pair
// alike. The compositor is Weston's headless back end and the X server Xvfb, both started here.
// The medians of the pairs' ratios should stay at most 1.1.
#include "platform/process.h"
#include "platform/temp_folder.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::ChildCost;
using bench::Median;

// Weston and Xvfb for the whole benchmark, ended with it.
struct Servers {
    TempFolder folder;
    std::unique_ptr<Process> weston, xvfb;
    std::string socket, display;

    Servers() {
        fs::path runtime = folder.path() / "runtime";
        fs::create_directory(runtime);
        chmod(runtime.c_str(), 0700);
        weston = std::make_unique<Process>(
            std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                     "--socket=quillory-bench", "--idle-time=0"},
            ProcessOptions{.environment = {"XDG_RUNTIME_DIR=" + runtime.string()},
                           .output = "/dev/null",
                           .errors = "/dev/null"});
        for (int i = 0; i < 200 && weston->started() && socket.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (fs::exists(runtime / "quillory-bench"))
                socket = (runtime / "quillory-bench").string();
        }
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // The server writes its display number to the descriptor it inherits.
        xvfb = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            ProcessOptions{.output = "/dev/null", .errors = "/dev/null"});
        close(fds[1]);
        std::string number;
        char c = 0;
        while (xvfb->started() && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~Servers() {
        for (Process* server : {weston.get(), xvfb.get()}) {
            if (!server)
                continue;
            server->Signal(SIGTERM);
            if (!server->Wait(5))
                server->Kill();
        }
    }
};

double ReportedMedianFrameMs(const fs::path& report) {
    std::ifstream in(report);
    std::ostringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    std::size_t at = json.find("\"frame_ms_median\": ");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + 19);
}

struct WindowRun {
    long peakKilobytes = 0;
    double frameMs = -1;
};

// The start-up demo's 500 frames with the virtual clock, in a window of one system or the other.
bool RunInWindow(const Servers& servers, bool wayland, WindowRun& run) {
    TempFolder folder;
    fs::path report = folder.path() / "report.json";
    std::vector<std::string> args = {QUILLORY_BINARY,   "--no-sleep",
                                     "--demo",          "32",
                                     "--window-system", wayland ? "wayland" : "x11",
                                     "--report",        report.string()};
    Process child(
        args, {.environment = {"WAYLAND_DISPLAY=" + servers.socket, "DISPLAY=" + servers.display},
               .output = "/dev/null"});
    ProcessEnd end = child.Wait();
    if (end.status != 0)
        return false;
    run.peakKilobytes = end.peakKilobytes;
    run.frameMs = ReportedMedianFrameMs(report);
    return run.frameMs > 0;
}

void BM_WaylandWindowAgainstX11(benchmark::State& state) {
    Servers servers;
    if (servers.socket.empty() || servers.display.empty()) {
        state.SkipWithError("Weston or Xvfb did not start");
        return;
    }
    std::vector<double> memoryRatios, frameRatios, waylandMs, x11Ms, waylandKb, x11Kb;
    int turn = 0;
    for (auto _ : state) {
        WindowRun onWayland, onX11;
        bool waylandFirst = turn++ % 2 == 0;
        for (bool wayland : {waylandFirst, !waylandFirst}) {
            if (!RunInWindow(servers, wayland, wayland ? onWayland : onX11)) {
                state.SkipWithError("the program failed");
                return;
            }
        }
        memoryRatios.push_back(static_cast<double>(onWayland.peakKilobytes) /
                               static_cast<double>(onX11.peakKilobytes));
        frameRatios.push_back(onWayland.frameMs / onX11.frameMs);
        waylandMs.push_back(onWayland.frameMs);
        x11Ms.push_back(onX11.frameMs);
        waylandKb.push_back(static_cast<double>(onWayland.peakKilobytes));
        x11Kb.push_back(static_cast<double>(onX11.peakKilobytes));
        state.SetIterationTime(onWayland.frameMs / 1000.0);
    }
    double memoryRatio = Median(memoryRatios), frameRatio = Median(frameRatios);
    state.counters["wayland_frame_ms"] = Median(waylandMs);
    state.counters["x11_frame_ms"] = Median(x11Ms);
    state.counters["wayland_peak_mb"] = Median(waylandKb) / 1024;
    state.counters["x11_peak_mb"] = Median(x11Kb) / 1024;
    state.counters["memory_ratio"] = memoryRatio;
    state.counters["frame_ratio"] = frameRatio;
    std::printf("Demo32: Wayland %.3f ms a frame, %.1f MB at the peak; X11 %.3f ms, %.1f MB "
                "(medians); ratio of pairs: frame %.3f, memory %.3f (%s)\n",
                Median(waylandMs), Median(waylandKb) / 1024, Median(x11Ms), Median(x11Kb) / 1024,
                frameRatio, memoryRatio,
                frameRatio <= 1.1 && memoryRatio <= 1.1 ? "within 1.1" : "OVER 1.1");
}

} // namespace

BENCHMARK(BM_WaylandWindowAgainstX11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

BENCHMARK_MAIN();
