// The fresh runs behind --validate, --gallery and --make-references, as they meet a hostile
// machine: a worker that stops answering, a signal at any moment, a disk that fills, a screen
// larger than any outside picture may be, and a worker asked what it cannot do.
#include "demos/frame_name.h"
#include "platform/png_file.h"
#include "support/compositor.h"
#include "support/test_support.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The processes whose parent is `parent`, read from /proc.
std::vector<int> ChildrenOf(int parent) {
    std::vector<int> children;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0) {
                if (std::stoi(line.substr(5)) == parent)
                    children.push_back(std::stoi(name));
                break;
            }
    }
    return children;
}

bool Alive(int process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') == std::string::npos;
    return false;
}

std::vector<std::string> DemoArguments(std::initializer_list<int> demos) {
    std::vector<std::string> args;
    for (int demo : demos)
        args.insert(args.end(), {"--demo", std::to_string(demo)});
    return args;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A temporary folder of the test's own for the program's fresh runs, to see what they leave.
struct OwnTemporaryFolder {
    TempFolder base;
    fs::path path = base.path() / "tmp";
    OwnTemporaryFolder() { fs::create_directory(path); }
    std::string Variable() const { return "TMPDIR=" + path.string(); }
    std::vector<std::string> Left() const { return test::Files(path); }
};

// The first worker stopped mid-run: that run times out and the rest go on. Run again, it
// passes, so it is a flake, unless runs again are turned off.
TEST(FreshRuns, AWorkerThatStopsAnsweringTimesOutAndTheRestGoOn) {
    struct Case {
        const char* retries;
        const char* line;
        int status;
    } cases[] = {
        {"0", " TIMEOUT no answer within 4 s, so the run was stopped", 1},
        {"2", " flake: no answer within 4 s, so the run was stopped", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--flake-retries ") + c.retries);
        OwnTemporaryFolder tmp;
        // Demo32's 500 frames keep the first worker busy long enough to be stopped mid-run.
        test::Child run(With({QUILLORY_BINARY, "--validate", "--headless", "--jobs", "2",
                              "--timeout", "4", "--flake-retries", c.retries},
                             DemoArguments({32, 1, 2, 3, 5, 6})),
                        {tmp.Variable()});
        std::vector<int> workers;
        ASSERT_TRUE(test::WaitUntil([&] { return !(workers = ChildrenOf(run.id())).empty(); }, 20,
                                    std::chrono::milliseconds(1)));
        kill(workers[0], SIGSTOP);
        auto started = std::chrono::steady_clock::now();
        std::optional<int> status = run.Wait(60);
        ASSERT_TRUE(status.has_value()) << "validation hung on a stopped worker";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(*status, c.status) << run.err();
        int stopped = 0, ok = 0;
        for (const std::string& line : test::Lines(run.out())) {
            stopped += line.find(c.line) != std::string::npos;
            ok += line.size() == 9 && line.rfind("Demo", 0) == 0 && line.substr(6) == " ok";
        }
        EXPECT_EQ(stopped, 1) << run.out();
        EXPECT_EQ(ok, 5) << run.out();
        EXPECT_FALSE(Alive(workers[0]));
        EXPECT_TRUE(tmp.Left().empty());
    }
}

// Ctrl-C or SIGTERM at any moment: the workers go with the program, and nothing is left in the
// temporary folder, nor a partial file among the references.
TEST(FreshRuns, ASignalAtAnyMomentLeavesNothingBehind) {
    OwnTemporaryFolder tmp;
    TempFolder out;
    const std::vector<std::vector<std::string>> commands = {
        {"--validate", "--headless", "--jobs", "3"},
        {"--gallery", (out.path() / "gallery.png").string()},
        {"--make-references", (out.path() / "references").string()},
    };
    std::mt19937 random(std::random_device{}());
    for (const auto& command : commands)
        for (int signal : {SIGINT, SIGTERM})
            for (int attempt = 0; attempt < 3; ++attempt) {
                test::Child run(With({QUILLORY_BINARY}, command), {tmp.Variable()});
                std::vector<int> workers;
                test::WaitUntil([&] { return !(workers = ChildrenOf(run.id())).empty(); }, 20,
                                std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 600));
                for (int worker : ChildrenOf(run.id()))
                    workers.push_back(worker);
                run.Signal(signal);
                ASSERT_TRUE(run.Wait(30).has_value()) << command[0];
                SCOPED_TRACE(command[0] + " after signal " + std::to_string(signal));
                EXPECT_EQ(tmp.Left(), std::vector<std::string>());
                for (int worker : workers)
                    EXPECT_FALSE(Alive(worker)) << worker;
                if (fs::exists(out.path() / "references")) {
                    for (const std::string& name : test::Files(out.path() / "references"))
                        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
                }
            }
}

// Runs the shell commands `body` with a file system of `size` of its own mounted at "$mnt", in a
// mount namespace that goes with them. Skips the test where that cannot be had.
#define RUN_WITH_SMALL_DISK(result, size, body, environment)                                       \
    if (geteuid() != 0 || !test::InPath("unshare"))                                                \
        GTEST_SKIP() << "needs root and unshare to mount a small file system";                     \
    test::RunResult result =                                                                       \
        test::Run({"unshare", "--mount", "--propagation", "private", "sh", "-c",                   \
                   std::string("mnt=$(mktemp -d) && mount -t tmpfs -o size=") + (size) +           \
                       " tmpfs \"$mnt\" || { echo 'cannot mount' >&2; exit 99; }; " + (body)},     \
                  environment);                                                                    \
    if (result.status == 99 || result.err.find("unshare:") != std::string::npos)                   \
        GTEST_SKIP() << "cannot mount here: " << result.err;

// A program killed outright cannot clean up, but its workers do not go on without it.
TEST(FreshRuns, WorkersDieWithTheirParent) {
    OwnTemporaryFolder tmp;
    test::Child run({QUILLORY_BINARY, "--validate", "--headless", "--jobs", "3"}, {tmp.Variable()});
    std::vector<int> workers;
    ASSERT_TRUE(test::WaitUntil([&] { return (workers = ChildrenOf(run.id())).size() >= 2; }, 20,
                                std::chrono::milliseconds(1)));
    run.Signal(SIGKILL);
    run.Wait(10);
    for (int worker : workers)
        EXPECT_TRUE(test::WaitUntil([&] { return !Alive(worker); }, 10)) << worker;
}

// A stand-in for an old set of references: every pixel the same, unlike any demo's frame.
void WriteOldReference(const fs::path& file) {
    std::vector<std::uint8_t> rgb(200 * 120 * 3, 77);
    std::string error;
    ASSERT_TRUE(WritePng(file, 200, 120, 3, rgb.data(), 200 * 3, error)) << error;
}

// A disk that fills while the references are replaced leaves every one of them whole, each the
// old picture or the new, and says which were updated.
TEST(FreshRuns, AFullDiskKeepsEveryReferenceWholeOldOrNew) {
    OwnTemporaryFolder tmp;
    TempFolder work;
    const std::vector<int> demos = {1, 3, 12, 18, 26, 32};
    fs::path kept = work.path() / "kept", old = work.path() / "old";
    fs::create_directories(old);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(QUILLORY_SOURCE_DIR) / "data/references"))
        for (int demo : demos)
            if (entry.path().filename().string().rfind(RunName(demo) + "-", 0) == 0) {
                names.push_back(entry.path().filename().string());
                WriteOldReference(old / names.back());
            }
    ASSERT_GT(names.size(), demos.size());
    std::sort(names.begin(), names.end());
    std::string command = std::string(QUILLORY_BINARY) + " --make-references \"$mnt/refs\"";
    for (int demo : demos)
        command += " --demo " + std::to_string(demo);
    // Filled but for 40 KB: a few new references fit, not all. The runs' own frames go to the
    // ordinary temporary folder.
    RUN_WITH_SMALL_DISK(run, "2m",
                        "cp -r '" + old.string() + "' \"$mnt/refs\"; " +
                            "head -c 4m /dev/zero > \"$mnt/filler\" 2>/dev/null; " +
                            "truncate -s -40k \"$mnt/filler\"; " + command + "; status=$?; " +
                            "cp -r \"$mnt/refs\" '" + kept.string() + "'; exit $status",
                        {tmp.Variable()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("updated: Demo01"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the other references are as they were"), std::string::npos) << run.err;
    int fresh = 0, former = 0;
    ASSERT_EQ(test::Files(kept), names) << "a reference was lost, or a partial file left";
    for (const std::string& name : names) {
        test::Image got = test::ReadPng(kept / name);
        ASSERT_FALSE(got.empty()) << name << " does not decode";
        test::Image before = test::ReadPng(old / name);
        test::Image now = test::ReadPng(fs::path(QUILLORY_SOURCE_DIR) / "data/references" / name);
        if (got.rgb == before.rgb)
            ++former;
        else if (got.rgb == now.rgb)
            ++fresh;
        else
            ADD_FAILURE() << name << " is neither its old picture nor its new one";
    }
    EXPECT_GT(fresh, 0);
    EXPECT_GT(former, 0);
}

// A file that cannot be written in the temporary folder (here: larger than the process may
// write) stops the command with that one reason; no demo is blamed for it.
TEST(FreshRuns, NoRoomForTheFramesIsOneLineNotEveryDemosFailure) {
    OwnTemporaryFolder tmp;
    std::string command = std::string("trap '' XFSZ; ulimit -f 8; exec ") + QUILLORY_BINARY +
                          " --validate --headless --jobs 2 --demo 1 --demo 2 --demo 3 --demo 5";
    test::RunResult run = test::Run({"bash", "-c", command}, {tmp.Variable()});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> lines = test::Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("File too large"), std::string::npos) << run.err;
    EXPECT_NE(lines[0].find(tmp.path.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_TRUE(tmp.Left().empty());
}

// Too little room for the frames of the runs at once is said before any run starts.
TEST(FreshRuns, ATemporaryFolderTooSmallIsSaidBeforeAnyRun) {
    RUN_WITH_SMALL_DISK(run, "4m",
                        std::string("TMPDIR=\"$mnt\" ") + QUILLORY_BINARY +
                            " --validate --headless --demo 1 --demo 2",
                        {});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(test::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("free, and the runs at once may need"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("set TMPDIR to a folder with room"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// Frames of a 4K screen are larger than an outside picture's budget allows for their files'
// size; the program reads its own at the size it made them.
TEST(FreshRuns, ALargeScreensFramesAreReadBack) {
    OwnTemporaryFolder tmp;
    test::RunResult run = test::RunQuillory(
        {"--validate", "--headless", "--demo", "1", "--screen", "3840x2160"}, {tmp.Variable()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Demo01 FAIL frame 0: the frame is 3840x2160, its reference was made "
                           "at 800x480"),
              std::string::npos)
        << run.out << run.err;
    TempFolder out;
    test::RunResult made = test::RunQuillory(
        {"--make-references", out.path().string(), "--demo", "1", "--screen", "3840x2160"},
        {tmp.Variable()});
    EXPECT_EQ(made.status, 0) << made.err;
    // References are kept at the frame's size, and read back at it.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(
        ReadPngRgb(out.path() / FrameFileName(1, 0), width, height, rgb, nullptr, PngOrigin::Ours));
    EXPECT_EQ(width, 3840);
    EXPECT_EQ(height, 2160);
    run = test::RunQuillory({"--validate", "--headless", "--demo", "1", "--screen", "3840x2160",
                             "--references", out.path().string()},
                            {tmp.Variable()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // References larger than the frames they are compared with are not decoded at all.
    run = test::RunQuillory({"--validate", "--headless", "--demo", "1", "--flake-retries", "0",
                             "--references", out.path().string()},
                            {tmp.Variable()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Demo01 FAIL frame 0: cannot read the reference " +
                           (out.path() / FrameFileName(1, 0)).string() +
                           ": a picture of 3840 x 2160 pixels, more than the 384000 it may have"),
              std::string::npos)
        << run.out;
}

// A worker tells its parent why it could not serve a run, and ends with status 1.
TEST(FreshRuns, AWorkerSaysWhyItStopsAndEndsWithStatusOne) {
    TempFolder work;
    // A file where the run's folder would go: no folder can be made there, even by root.
    std::ofstream(work.path() / "blocked") << "x";
    struct Case {
        std::string request;
        const char* answer;
    } cases[] = {
        {"what\n", "fail the worker cannot read the request \"what\""},
        {"1 1 0 0 " + (work.path() / "blocked" / "frames").string() + "\n",
         "stop quillory: the runs cannot save their frames: "},
    };
    for (const Case& c : cases) {
        fs::path input = work.path() / "request";
        std::ofstream(input) << c.request;
        test::RunResult run =
            test::Run({"sh", "-c",
                       std::string(QUILLORY_BINARY) + " --serve-runs --no-sleep --headless < '" +
                           input.string() + "'"});
        EXPECT_EQ(run.status, 1) << c.request << run.err;
        EXPECT_EQ(run.out.rfind(c.answer, 0), 0u) << run.out;
    }
}

// The reference folder may hold many other files: it is listed once, not once a demo.
TEST(FreshRuns, TheReferenceFolderIsListedOnce) {
    if (!test::InPath("strace"))
        GTEST_SKIP() << "strace is not installed";
    OwnTemporaryFolder tmp;
    fs::path references = fs::path(QUILLORY_SOURCE_DIR) / "data/references";
    fs::path trace = tmp.base.path() / "trace";
    test::RunResult run =
        test::Run({"strace", "-qq", "-e", "trace=openat", "-o", trace.string(), QUILLORY_BINARY,
                   "--validate", "--headless", "--references", references.string(), "--demo", "1",
                   "--demo", "2", "--demo", "3", "--demo", "5"},
                  {tmp.Variable()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(trace);
    int listings = 0;
    for (std::string line; std::getline(in, line);)
        listings += line.find("\"" + references.string() + "\"") != std::string::npos &&
                    line.find("O_DIRECTORY") != std::string::npos;
    EXPECT_EQ(listings, 1);
}

// The gallery makes each frame its thumbnail as it comes: twenty demos at 2560x1600 take little
// more memory than two, where their frames together would take 18 x 12 MB more.
TEST(FreshRuns, TheGalleryKeepsThumbnailsNotFrames) {
    OwnTemporaryFolder tmp;
    TempFolder out;
    auto peakMegabytes = [&](int demos) {
        std::vector<std::string> args = {QUILLORY_BINARY, "--gallery",
                                         (out.path() / "g.png").string(), "--screen", "2560x1600"};
        for (int demo = 1; demo <= demos; ++demo)
            args.insert(args.end(), {"--demo", std::to_string(demo)});
        // A sanitizer's quarantine would keep every freed frame for a while.
        Process gallery(args, {.environment = {tmp.Variable(),
                                               "ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"},
                               .output = "/dev/null"});
        ProcessEnd end = gallery.Wait();
        EXPECT_EQ(end.status, 0);
        return end.peakKilobytes / 1024.0;
    };
    double two = peakMegabytes(2), twenty = peakMegabytes(20);
    EXPECT_LT(twenty - two, 60.0) << two << " MB for two demos, " << twenty << " MB for twenty";
}

// The display killed while validation draws in it, with several workers at once: one line and
// status 1, and no demo reported as drawn off screen in its place.
TEST(FreshRuns, ADisplayLostDuringValidationEndsItWithOneLine) {
    struct Server {
        const char* system;
        bool installed;
    } servers[] = {{"x11", test::VirtualDisplay::Installed()},
                   {"wayland", test::Compositor::Installed(test::Compositor::Kind::Weston)}};
    for (const Server& server : servers) {
        if (!server.installed)
            continue;
        SCOPED_TRACE(server.system);
        OwnTemporaryFolder tmp;
        std::unique_ptr<test::VirtualDisplay> x;
        std::unique_ptr<test::Compositor> weston;
        std::vector<std::string> environment = {tmp.Variable()};
        if (std::string(server.system) == "x11") {
            x = std::make_unique<test::VirtualDisplay>();
            ASSERT_FALSE(x->display().empty()) << x->Log();
            environment.insert(environment.end(), {"DISPLAY=" + x->display(), "WAYLAND_DISPLAY="});
        } else {
            weston = std::make_unique<test::Compositor>(test::Compositor::Kind::Weston);
            ASSERT_FALSE(weston->socket().empty()) << weston->Log();
            environment.insert(environment.end(),
                               {"WAYLAND_DISPLAY=" + weston->socket(), "DISPLAY="});
        }
        test::Child run({QUILLORY_BINARY, "--validate", "--jobs", "3"}, environment);
        // Some demos done in the window first.
        ASSERT_TRUE(test::WaitUntil([&] {
            return run.out().find("Demo04 ok") != std::string::npos;
        })) << run.out()
            << run.err();
        if (x)
            x->Stop();
        else
            weston->Kill();
        std::optional<int> status = run.Wait(30);
        ASSERT_TRUE(status.has_value()) << run.out();
        EXPECT_EQ(*status, 1) << run.err();
        std::vector<std::string> lines = test::Lines(run.err());
        ASSERT_EQ(lines.size(), 1u) << run.err();
        EXPECT_TRUE(lines[0].starts_with("quillory: lost the connection to the ") ||
                    lines[0].starts_with("quillory: the display went away: "))
            << lines[0];
        EXPECT_NE(lines[0].find("or with --headless"), std::string::npos) << lines[0];
        // The command ended there: no summary, no demo failed for it.
        EXPECT_EQ(run.out().find(" failed"), std::string::npos) << run.out();
        EXPECT_EQ(run.out().find("FAIL"), std::string::npos) << run.out();
        EXPECT_TRUE(tmp.Left().empty());
    }
}

} // namespace
