// Demo32 in a Wayland window against the same in an X11 window: peak memory and the median frame
// time (from --report), each run a process of its own, taken in pairs one right after the other
// (which goes first alternates), so that a change in the machine's load falls on both of a pair
// alike. The compositor is Weston's headless back end and the X server Xvfb, both started here.
// The medians of the pairs' ratios should stay at most 1.1.
#include "platform/process.h"
#include "platform/temp_folder.h"

#include "bench_support.h"
#include "micro_bench.h"
#include "process_bench.h"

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

// The pairs of all the samples.
struct Pairs {
    std::vector<double> memoryRatios, frameRatios, waylandMs, x11Ms, waylandKb, x11Kb;
    int turn = 0;
};

void WaylandWindowAgainstX11(bench::Sample& sample, const Servers& servers, Pairs& pairs) {
    if (servers.socket.empty() || servers.display.empty()) {
        sample.Fail("Weston or Xvfb did not start");
        return;
    }
    while (sample.Next()) {
        WindowRun onWayland, onX11;
        bool waylandFirst = pairs.turn++ % 2 == 0;
        for (bool wayland : {waylandFirst, !waylandFirst}) {
            if (!RunInWindow(servers, wayland, wayland ? onWayland : onX11)) {
                sample.Fail("the program failed");
                return;
            }
        }
        double memoryRatio =
            static_cast<double>(onWayland.peakKilobytes) / static_cast<double>(onX11.peakKilobytes);
        double frameRatio = onWayland.frameMs / onX11.frameMs;
        pairs.memoryRatios.push_back(memoryRatio);
        pairs.frameRatios.push_back(frameRatio);
        pairs.waylandMs.push_back(onWayland.frameMs);
        pairs.x11Ms.push_back(onX11.frameMs);
        pairs.waylandKb.push_back(static_cast<double>(onWayland.peakKilobytes));
        pairs.x11Kb.push_back(static_cast<double>(onX11.peakKilobytes));
        sample.SetOperationTime(onWayland.frameMs / 1000.0);
        // A pair a sample: the line shows the medians of the pairs.
        sample.Figure("wayland_frame_ms", onWayland.frameMs);
        sample.Figure("x11_frame_ms", onX11.frameMs);
        sample.Figure("wayland_peak_mb", static_cast<double>(onWayland.peakKilobytes) / 1024);
        sample.Figure("x11_peak_mb", static_cast<double>(onX11.peakKilobytes) / 1024);
        sample.Figure("memory_ratio", memoryRatio);
        sample.Figure("frame_ratio", frameRatio);
    }
}

void PrintPairs(const Pairs& pairs) {
    double memoryRatio = Median(pairs.memoryRatios), frameRatio = Median(pairs.frameRatios);
    std::printf("Demo32: Wayland %.3f ms a frame, %.1f MB at the peak; X11 %.3f ms, %.1f MB "
                "(medians); ratio of pairs: frame %.3f, memory %.3f (%s)\n",
                Median(pairs.waylandMs), Median(pairs.waylandKb) / 1024, Median(pairs.x11Ms),
                Median(pairs.x11Kb) / 1024, frameRatio, memoryRatio,
                frameRatio <= 1.1 && memoryRatio <= 1.1 ? "within 1.1" : "OVER 1.1");
}

} // namespace

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    if (!bench::Wanted(run, "WaylandWindowAgainstX11"))
        return 0;
    Servers servers;
    Pairs pairs;
    auto againstX11 = [&](bench::Sample& sample) {
        WaylandWindowAgainstX11(sample, servers, pairs);
    };
    bench::CaseShape shape{.operations = 1, .samples = 9};
    if (bench::RunMicro(run, "WaylandWindowAgainstX11", againstX11, shape).ran)
        PrintPairs(pairs);
    return run.failed ? 1 : 0;
}
