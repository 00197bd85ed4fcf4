// The frame-time report against what the GL was given: every present, every glFinish and every
// context set-up is recorded in order, then passed on to the real library. The report's files
// are read back by Python's own json and csv modules.
#include "support/run_main.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
// 'I' a context set-up (a demo run begins), 'S' a present, 'F' a glFinish. Reserved, so that
// recording allocates nothing while frames run.
std::string g_events = [] {
    std::string events;
    events.reserve(1 << 16);
    return events;
}();
// Allocations through operator new so far, and their count at each present.
long g_allocations = 0;
long g_allocationsAtPresent[1 << 12];
int g_presents = 0;

[[maybe_unused]] void CountAllocation() {
    ++g_allocations;
}
} // namespace

#include "support/counting_new.inc"

extern "C" {
EGLBoolean __real_eglSwapBuffers(EGLDisplay, EGLSurface);
EGLBoolean __real_eglInitialize(EGLDisplay, EGLint*, EGLint*);
void __real_glFinish();

EGLBoolean __wrap_eglSwapBuffers(EGLDisplay d, EGLSurface s) {
    g_events += 'S';
    if (g_presents < static_cast<int>(std::size(g_allocationsAtPresent)))
        g_allocationsAtPresent[g_presents++] = g_allocations;
    return __real_eglSwapBuffers(d, s);
}
EGLBoolean __wrap_eglInitialize(EGLDisplay d, EGLint* major, EGLint* minor) {
    g_events += 'I';
    return __real_eglInitialize(d, major, minor);
}
void __wrap_glFinish() {
    g_events += 'F';
    __real_glFinish();
}
}

namespace {

const char kPython[] = "/usr/bin/python3";

// One line a record: its demo, run and frames, what it says of the run, and whether its figures
// hold together (times ordered, fps = frames / wall time, the first frame within the run).
const char kReadReport[] = R"(
import csv, json, sys
path, kind = sys.argv[1], sys.argv[2]
with open(path, newline='') as f:
    records = json.load(f) if kind == 'json' else list(csv.DictReader(f))
def num(v):
    return None if v in (None, '') else float(v)
for r in records:
    frames, wall, first = int(r['frames']), num(r['wall_ms']), num(r['first_frame_ms'])
    times = [num(r[k]) for k in ('frame_ms_min', 'frame_ms_median', 'frame_ms_p95', 'frame_ms_max')]
    if frames > 1:
        ordered = None not in times and 0 <= times[0] <= times[1] <= times[2] <= times[3]
    else:
        ordered = times == [None] * 4
    fps = num(r['fps'])
    print(r['demo'], r['run'], frames, r['clock'], r['surface'],
          '%sx%s' % (r['screen_width'], r['screen_height']),
          'ordered' if ordered else 'UNORDERED',
          'fps' if abs(fps - frames * 1000.0 / wall) <= 0.01 * fps + 0.002 else 'BADFPS',
          'first' if first is not None and 0 < first <= wall else 'BADFIRST',
          'gl' if r['gl_renderer'] and r['gl_version'].startswith('OpenGL ES') else 'NOGL')
)";

std::vector<std::string> ReadReport(const std::filesystem::path& file, const char* kind) {
    test::RunResult result =
        test::RunQuillory({"-c", kReadReport, file.string(), kind}, {}, kPython);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct DemoRunSeen {
    int presents = 0;
    int firstPresent = 0; // the process's count of presents before this run's first
    bool everyPresentFinished = true;
};

// The demo runs as the GL saw them.
std::vector<DemoRunSeen> RunsSeen() {
    std::vector<DemoRunSeen> runs;
    int presents = 0;
    for (std::size_t i = 0; i < g_events.size(); ++i) {
        if (g_events[i] == 'I') {
            runs.emplace_back();
            runs.back().firstPresent = presents;
        } else if (g_events[i] == 'S' && !runs.empty()) {
            ++presents;
            ++runs.back().presents;
            if (i + 1 >= g_events.size() || g_events[i + 1] != 'F')
                runs.back().everyPresentFinished = false;
        }
    }
    return runs;
}

std::string Expected(int demo, int run, int frames, const char* surface) {
    return std::to_string(demo) + " " + std::to_string(run) + " " + std::to_string(frames) +
           " virtual " + surface + " 800x480 ordered fps first gl";
}

class ReportCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(kPython, X_OK) != 0)
            GTEST_SKIP() << "python3 is not installed";
        // Only this test's calls; the suite may run in one process.
        g_events.clear();
        g_presents = 0;
        g_allocations = 0;
        if (const char* display = std::getenv("DISPLAY"))
            savedDisplay_ = display;
    }
    void TearDown() override {
        if (savedDisplay_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }
    TempFolder dir_;
    std::string savedDisplay_;
};

TEST_F(ReportCalls, JsonRecordsMatchTheFramesTheGlFinished) {
    auto file = dir_.path() / "report.json";
    testing::internal::CaptureStdout();
    ASSERT_EQ(test::RunMain({"--headless", "--no-sleep", "--demo", "3", "--demo", "32", "--demo",
                             "3", "--report", file.string()}),
              0);
    testing::internal::GetCapturedStdout();
    std::vector<DemoRunSeen> runs = RunsSeen();
    ASSERT_EQ(runs.size(), 3u);
    for (const DemoRunSeen& run : runs)
        EXPECT_TRUE(run.everyPresentFinished);
    std::vector<std::string> want = {Expected(3, 1, runs[0].presents, "offscreen"),
                                     Expected(32, 1, runs[1].presents, "offscreen"),
                                     Expected(3, 2, runs[2].presents, "offscreen")};
    EXPECT_EQ(ReadReport(file, "json"), want);
    EXPECT_EQ(runs[1].presents, 500);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "report.json.partial"));
#ifdef QUILLORY_COUNT_ALLOCATIONS
    // Timing the frames allocates nothing. From the fountain's frame 300 on, every GL state has
    // been seen before, so the driver's shader compiler (C++, through operator new) is quiet too.
    const DemoRunSeen& fountain = runs[1];
    EXPECT_EQ(g_allocationsAtPresent[fountain.firstPresent + 499] -
                  g_allocationsAtPresent[fountain.firstPresent + 300],
              0);
#endif
}

TEST_F(ReportCalls, CsvRecordsInAWindowMatchTheFramesTheGlFinished) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    setenv("DISPLAY", display.display().c_str(), 1);
    auto file = dir_.path() / "report.csv";
    ASSERT_EQ(
        test::RunMain({"--no-sleep", "--demo", "1", "--demo", "29", "--report", file.string()}), 0);
    std::vector<DemoRunSeen> runs = RunsSeen();
    ASSERT_EQ(runs.size(), 2u);
    // The window's presents are finished only because they are measured.
    for (const DemoRunSeen& run : runs)
        EXPECT_TRUE(run.everyPresentFinished);
    std::vector<std::string> want = {Expected(1, 1, runs[0].presents, "x11"),
                                     Expected(29, 1, runs[1].presents, "x11")};
    EXPECT_EQ(ReadReport(file, "csv"), want);
    EXPECT_EQ(runs[1].presents, 100);
}

TEST_F(ReportCalls, WithoutReportAWindowedFrameIsNotWaitedFor) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    setenv("DISPLAY", display.display().c_str(), 1);
    ASSERT_EQ(test::RunMain({"--no-sleep", "--demo", "29"}), 0);
    std::vector<DemoRunSeen> runs = RunsSeen();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].presents, 100);
    EXPECT_EQ(g_events.find('F'), std::string::npos) << g_events;
}

// A file-size limit makes the write fail as a full disk would.
TEST_F(ReportCalls, AFailedWriteLeavesNoFile) {
    auto file = dir_.path() / "report.json";
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for the message on standard error (captured in a file), not for the report.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit{256, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    int status = test::RunMain(
        {"--headless", "--no-sleep", "--demo", "3", "--demo", "3", "--report", file.string()});
    std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("quillory: cannot write the report " + file.string()), std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

} // namespace
