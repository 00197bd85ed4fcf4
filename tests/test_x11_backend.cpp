// The X11 back end: how the dialog reads clicks and keys, and the real window under a virtual X
// server (Xvfb) that each test starts for itself; skipped where Xvfb is not installed.
#include "demos/frame_name.h"
#include "launcher/resources.h"
#include "platform/backend.h"
#include "platform/key_symbols.h"
#include "platform/system.h"
#include "platform/window.h"
#include "platform/x11/x11_dialog.h"
#include "render/egl_context.h"
#include "support/test_support.h"
#include "support/text_file.h"
#include "support/virtual_display.h"
#include "test_cover_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

// Only to play the window manager's part: its close button.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// ---- running other programs ---------------------------------------------------------------

using test::Child;
using test::Files;
using test::InPath;
using test::LastCapturedFrame;
using test::ReadText;
using test::RunResult;
using test::WaitUntil;

RunResult RunTool(const std::vector<std::string>& args, double seconds = 30) {
    return test::Run(args, {}, seconds);
}

// ---- the virtual X server -----------------------------------------------------------------

std::uint32_t BigEndian32(const std::string& data, std::size_t offset) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[offset + i]); };
    return (std::uint32_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// A virtual display whose screen is kept in a file (as an X window dump), so that the test sees
// exactly what is on the screen; its audit log lists every client.
class VirtualScreen {
  public:
    VirtualScreen() : server_({"-fbdir", folder_.path().string(), "-audit", "2"}) {}

    const std::string& display() const { return server_.display(); }
    void Stop() { server_.Stop(); }

    // What the server has said, its audit of clients among it.
    std::string Log() const { return server_.Log(); }

    // Clients that have connected so far.
    int Connections() const {
        std::string log = server_.Log();
        int count = 0;
        for (std::size_t at = 0; (at = log.find(" connected from", at)) != std::string::npos; ++at)
            ++count;
        return count;
    }

    // A rectangle of the screen as it is now.
    test::Image Grab(int left, int top, int width, int height) const {
        std::string dump = ReadText(folder_.path() / "Xvfb_screen0");
        test::Image image;
        if (dump.size() < 100)
            return image;
        std::uint32_t headerSize = BigEndian32(dump, 0), byteOrder = BigEndian32(dump, 28);
        std::uint32_t bitsPerPixel = BigEndian32(dump, 44), bytesPerLine = BigEndian32(dump, 48);
        std::uint32_t colours = BigEndian32(dump, 76);
        std::size_t pixels = headerSize + colours * 12;
        if (bitsPerPixel != 32 || dump.size() < pixels + std::size_t{bytesPerLine} * (top + height))
            return image;
        image.width = width;
        image.height = height;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const char* p = &dump[pixels + std::size_t{bytesPerLine} * y + x * 4];
                // 0x00RRGGBB in the server's byte order.
                int r = byteOrder == 0 ? 2 : 1, g = byteOrder == 0 ? 1 : 2,
                    b = byteOrder == 0 ? 0 : 3;
                image.rgb.push_back(static_cast<std::uint8_t>(p[r]));
                image.rgb.push_back(static_cast<std::uint8_t>(p[g]));
                image.rgb.push_back(static_cast<std::uint8_t>(p[b]));
            }
        }
        return image;
    }

  private:
    TempFolder folder_;
    test::VirtualDisplay server_;
};

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        screen_ = std::make_unique<VirtualScreen>();
        ASSERT_FALSE(screen_->display().empty()) << "Xvfb did not start";
        if (const char* display = std::getenv("DISPLAY"))
            savedDisplay_ = display;
        setenv("DISPLAY", screen_->display().c_str(), 1);
        // A test that hangs on a window that never answers ends here rather than in the
        // runner's timeout.
        alarm(120);
    }
    void TearDown() override {
        alarm(0);
        if (savedDisplay_)
            setenv("DISPLAY", savedDisplay_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    void RequireTools(std::initializer_list<const char*> tools) {
        for (const char* tool : tools)
            if (!InPath(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    std::unique_ptr<VirtualScreen> screen_;
    std::optional<std::string> savedDisplay_;
};

bool SameImage(const test::Image& a, const test::Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The window's place and size as xwininfo reports them: x, y, width, height.
std::optional<std::array<int, 4>> WindowGeometry(const std::string& name) {
    RunResult info = RunTool({"xwininfo", "-name", name});
    if (info.status != 0)
        return std::nullopt;
    std::array<int, 4> geometry{};
    const char* fields[] = {
        "Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    for (int i = 0; i < 4; ++i) {
        std::size_t at = info.out.find(fields[i]);
        if (at == std::string::npos)
            return std::nullopt;
        geometry[i] = std::atoi(info.out.c_str() + at + std::strlen(fields[i]));
    }
    return geometry;
}

// The hint strip over the foot of a demo's last frame, in the launcher window of this height.
bool HintShown(const VirtualScreen& screen, int height) {
    test::Image pixel = screen.Grab(2, height - 3, 1, 1);
    return !pixel.empty() && pixel.rgb == std::vector<std::uint8_t>{0x20, 0x22, 0x28};
}

// Template pixel positions of two buttons: the centres of Demo01 and Demo03, and of Demo32.
constexpr int kDemo01X = 51, kDemo01Y = 35;
constexpr int kDemo03X = 51, kDemo03Y = 100;
constexpr int kDemo32X = 441, kDemo32Y = 68;
constexpr int kEmptyX = 600, kEmptyY = 400;

// The launcher dialog's window record as the framework fills it, at this size.
HWND__ LauncherRecord(int width, int height) {
    HWND__ window;
    window.dialog = &g_launcherDialog;
    window.caption = u"Quillory";
    window.width = width;
    window.height = height;
    window.visible = true;
    return window;
}

} // namespace

// ---- the dialog's input, without a display ------------------------------------------------

// A press on the dialog's face is the tap at once; on a button it only holds the button, which
// clicks when the press is let go over it.
TEST(X11Dialog, PressesBecomeTapsOrHeldButtons) {
    struct Case {
        bool enableAll;
        int x, y;
        bool tap;     // WM_LBUTTONDOWN at once
        WORD holdsId; // the button held, or 0
    };
    const Case cases[] = {
        {false, 402, 52, false, IDC_DEMO32},   // Demo32's first pixel
        {false, 479, 83, false, IDC_DEMO32},   // and its last
        {false, 420, 84, false, 0},            // Demo33 below it: disabled, swallows the press
        {false, 12, 19, false, 0},             // Demo01: disabled
        {true, 12, 19, false, IDC_DEMO01},     // ... unless all are enabled
        {true, 89, 51, false, IDC_DEMO01},     // buttons touch: Demo01's last pixel
        {true, 90, 52, false, IDC_DEMO01 + 7}, // and Demo08's first
        {false, 480, 60, true, 0},             // right of Demo32: no seventh column
        {false, 11, 19, true, 0},              // left of Demo01
        {true, 402, 117, true, 0},             // below Demo33, in the sixth column
        {false, 799, 479, true, 0},            // the client area's last pixel
        {false, 800, 10, false, 0},            // outside the client area
        {false, 10, -1, false, 0},
    };
    for (const Case& c : cases) {
        HWND__ window;
        window.dialog = &g_launcherDialog;
        window.width = 800;
        window.height = 480;
        window.enableAllControls = c.enableAll;
        HeldButton held{IDC_DEMO01 + 5, true}; // whatever was held before is forgotten
        MSG message{};
        bool made = PressMessage(&window, held, c.x, c.y, MK_LBUTTON | MK_SHIFT, message);
        SCOPED_TRACE(::testing::Message() << "press at " << c.x << "," << c.y);
        EXPECT_EQ(made, c.tap);
        EXPECT_EQ(held.id, c.holdsId);
        EXPECT_EQ(held.inside, c.holdsId != 0);
        if (!made)
            continue;
        EXPECT_EQ(message.hwnd, &window);
        EXPECT_EQ(message.message, WM_LBUTTONDOWN);
        EXPECT_EQ(message.wParam, MK_LBUTTON | MK_SHIFT);
        CPoint point = PointFromLParam(message.lParam);
        EXPECT_EQ(point.x, c.x);
        EXPECT_EQ(point.y, c.y);
    }
}

// Press Demo32, move along `path`, let go at its end: a click only where the press started.
TEST(X11Dialog, AHeldButtonClicksOnlyWhenLetGoOverIt) {
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Point> path;       // the last point is where the button is let go
        std::vector<bool> insideAfter; // the held button's look after each move
        bool clicks;
    };
    const Case cases[] = {
        {"let go in place", {{441, 68}}, {true}, true},
        {"moved within the button", {{405, 55}, {478, 82}}, {true, true}, true},
        {"dragged off", {{441, 100}}, {false}, false},
        {"dragged onto the next button", {{441, 90}, {441, 95}}, {false, false}, false},
        {"off and back", {{600, 400}, {-20, -20}, {450, 70}}, {false, false, true}, true},
        {"off the window and let go there", {{441, 68}, {900, 68}}, {true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND__ window = LauncherRecord(800, 480);
        HeldButton held;
        MSG message{};
        ASSERT_FALSE(PressMessage(&window, held, 441, 68, MK_LBUTTON, message));
        ASSERT_EQ(held.id, IDC_DEMO32);
        for (std::size_t i = 0; i < c.path.size(); ++i) {
            bool was = held.inside;
            EXPECT_EQ(DragHeldButton(window, held, c.path[i].x, c.path[i].y),
                      was != c.insideAfter[i]);
            EXPECT_EQ(held.inside, c.insideAfter[i]) << "after move " << i;
        }
        message = MSG{};
        bool clicked = ReleaseMessage(&window, held, c.path.back().x, c.path.back().y, message);
        EXPECT_EQ(clicked, c.clicks);
        EXPECT_EQ(held.id, 0);
        if (clicked) {
            EXPECT_EQ(message.hwnd, &window);
            EXPECT_EQ(message.message, WM_COMMAND);
            EXPECT_EQ(message.wParam, MAKEWPARAM(static_cast<WORD>(IDC_DEMO32), BN_CLICKED));
        }
    }
    // A release without a press (the press went to a demo) clicks nothing.
    HWND__ window = LauncherRecord(800, 480);
    HeldButton none;
    MSG message{};
    EXPECT_FALSE(ReleaseMessage(&window, none, 441, 68, message));
    EXPECT_FALSE(DragHeldButton(window, none, 441, 68));
}

TEST(X11Dialog, KeySymbolsBecomeVirtualKeys) {
    const std::pair<unsigned long, WPARAM> cases[] = {
        {0xFF51, VK_LEFT}, // Left
        {0xFF54, 0x28},    // Down
        {0xFF0D, 0x0D},    // Return
        {0xFF1B, 0x1B},    // Escape
        {0x0061, 0x41},    // a
        {0x005A, 0x5A},    // Z
        {0x0037, 0x37},    // 7
        {0xFFC9, 0x7B},    // F12
        {0xFFE2, 0x10},    // right Shift
        {0xFFE4, 0x11},    // right Control
        {0xFF61, 0},       // Print: none
        {0x00E9, 0},       // e acute: none
    };
    for (auto [keySym, key] : cases)
        EXPECT_EQ(VirtualKeyFromKeySym(keySym), key) << std::hex << keySym;
}

TEST(X11Backend, OpenSaysWhichDisplayItCannotReach) {
    std::optional<std::string> saved;
    if (const char* display = std::getenv("DISPLAY"))
        saved = display;
    const std::pair<const char*, std::string> cases[] = {
        {":4242", "X11: cannot open display :4242"},
        {nullptr, "X11: cannot open display (DISPLAY is not set)"},
        {":4242\x1b[2J\n", "X11: cannot open display :4242\\x1b[2J\\n"},
    };
    for (const auto& [display, message] : cases) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        std::string error;
        EXPECT_FALSE(X11Backend().open(error));
        EXPECT_EQ(error, message);
    }
    if (saved)
        setenv("DISPLAY", saved->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// An 8-bit screen gives EGL no configuration: the run ends with status 1 after the handset's own
// line, and says that the depth is the cause, not missing libraries. Validation, whose fresh
// runs meet the same screen, says the same and nothing about capturing.
TEST(X11Display, AnEightBitScreenIsAFailureThatNamesTheDepth) {
    if (!test::VirtualDisplay::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::VirtualDisplay display({}, "800x480x8");
    ASSERT_FALSE(display.display().empty());
    std::vector<std::string> environment = {"DISPLAY=" + display.display()};
    test::RunResult run =
        test::RunQuillory({"--no-sleep", "--demo", "3", "--demo", "4"}, environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "EGL Initialize Failed\n");
    std::string cause = "the X display " + display.display() + " is 8 bits deep (PseudoColor)";
    EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("libraries"), std::string::npos) << run.err;

    test::RunResult validation = test::RunQuillory({"--validate", "--demo", "3"}, environment);
    EXPECT_EQ(validation.status, 1);
    EXPECT_NE(validation.err.find(cause), std::string::npos) << validation.err;
    EXPECT_EQ(validation.err.find("--capture"), std::string::npos) << validation.err;
}

// ---- the real window ----------------------------------------------------------------------

// Each demo renders into the window; its frames equal, bit for bit, the same demo's frames
// rendered off screen. Several demos in one process each get a surface on the same window.
TEST_F(X11Test, DemosRenderInTheWindowAsOffScreen) {
    const std::vector<std::vector<std::string>> cases = {
        {"1"},
        {"3"},
        {"1", "3", "1"},
        {"6", "9", "12"},
    };
    for (const auto& demos : cases) {
        TempFolder windowed, offScreen;
        std::vector<std::string> args = {"--screen", "640x480", "--no-sleep"};
        for (const std::string& demo : demos)
            args.insert(args.end(), {"--demo", demo});
        auto windowArgs = args, headlessArgs = args;
        windowArgs.insert(windowArgs.end(), {"--capture", windowed.path().string()});
        headlessArgs.insert(headlessArgs.end(),
                            {"--headless", "--capture", offScreen.path().string()});

        int before = screen_->Connections();
        test::RunResult window = test::RunQuillory(windowArgs);
        int afterWindow = screen_->Connections();
        test::RunResult headless = test::RunQuillory(headlessArgs);
        SCOPED_TRACE("demos " + ::testing::PrintToString(demos));
        ASSERT_EQ(window.status, 0) << window.err;
        ASSERT_EQ(headless.status, 0) << headless.err;
        EXPECT_EQ(window.out.find("EGL Initialize Failed"), std::string::npos);
        EXPECT_EQ(window.err, "");
        // The windowed run really was on the X server; the off-screen one never touched it.
        EXPECT_EQ(afterWindow, before + 1);
        EXPECT_EQ(screen_->Connections(), afterWindow);

        std::vector<std::string> names = Files(windowed.path());
        ASSERT_EQ(names.size(), demos.size());
        ASSERT_EQ(names, Files(offScreen.path()));
        for (const std::string& name : names) {
            test::Image inWindow = test::ReadPng(windowed.path() / name);
            test::Image offscreen = test::ReadPng(offScreen.path() / name);
            EXPECT_EQ(inWindow.width, 640) << name;
            EXPECT_EQ(inWindow.height, 480) << name;
            EXPECT_TRUE(SameImage(inWindow, offscreen)) << name;
        }
    }
}

// Demo27 draws its two pictures added on two texture units, in a 640 x 480 viewport of the
// 800 x 480 window: its frames in the window equal those off screen.
TEST_F(X11Test, Demo27RendersInTheWindowAsOffScreen) {
    TempFolder windowed, offScreen;
    std::vector<std::string> args = {"--screen", "800x480",          "--no-sleep", "--demo",
                                     "27",       "--capture-frames", "0,50,last"};
    auto windowArgs = args, headlessArgs = args;
    windowArgs.insert(windowArgs.end(), {"--capture", windowed.path().string()});
    headlessArgs.insert(headlessArgs.end(), {"--headless", "--capture", offScreen.path().string()});
    int before = screen_->Connections();
    test::RunResult window = test::RunQuillory(windowArgs);
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(screen_->Connections(), before + 1);
    ASSERT_EQ(test::RunQuillory(headlessArgs).status, 0);

    std::vector<std::string> names = Files(windowed.path());
    ASSERT_EQ(names, (std::vector<std::string>{FrameFileName(27, 0), FrameFileName(27, 50),
                                               FrameFileName(27, 99)}));
    ASSERT_EQ(names, Files(offScreen.path()));
    for (const std::string& name : names) {
        test::Image inWindow = test::ReadPng(windowed.path() / name);
        EXPECT_EQ(inWindow.width, 800) << name;
        EXPECT_TRUE(SameImage(inWindow, test::ReadPng(offScreen.path() / name))) << name;
        // Not a blank frame that would equal any other: the cube is there.
        EXPECT_GT(std::count_if(inWindow.rgb.begin(), inWindow.rgb.end(),
                                [](std::uint8_t v) { return v > 100; }),
                  10000)
            << name;
    }
}

// The dialog fills the screen it is told about, carries its title and icon, and reads input:
// a disabled button ignores a click, the Left key asks for Demo30, a click on the dialog ends it.
TEST_F(X11Test, LauncherWindowFillsTheScreenAndTakesInput) {
    RequireTools({"xwininfo", "xprop", "xdotool"});
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--interactive", "--screen", "640x480", "--no-sleep",
                   "--capture", captures.path().string(), "--capture-frames", "last"});
    ASSERT_TRUE(program.started());
    // Made at the template's size, then given the screen's.
    std::optional<std::array<int, 4>> geometry;
    ASSERT_TRUE(WaitUntil([&] {
        geometry = WindowGeometry("Quillory");
        return geometry && (*geometry)[2] == 640;
    })) << program.err()
        << "the X server's log:\n"
        << screen_->Log();
    EXPECT_EQ(*geometry, (std::array<int, 4>{0, 0, 640, 480}));
    EXPECT_NE(RunTool({"xprop", "-name", "Quillory", "_NET_WM_ICON"}).out.find("Icon (48 x 48)"),
              std::string::npos);

    RunResult input =
        RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillory$",
                 "mousemove", "--window", "%1", std::to_string(kDemo01X), std::to_string(kDemo01Y),
                 "click", "1", "key", "Left"});
    ASSERT_EQ(input.status, 0);
    // The last frame stays with the hint under it; a click made before that would be dropped,
    // as input during a demo is. The click answers it, and Escape in the launcher ends the
    // program.
    ASSERT_TRUE(WaitUntil([&] { return HintShown(*screen_, 480); }, 120));
    EXPECT_TRUE(fs::exists(captures.path() / FrameFileName(30, 189)));
    ASSERT_EQ(RunTool({"xdotool", "search", "--name", "^Quillory$", "mousemove", "--window", "%1",
                       std::to_string(kEmptyX), std::to_string(kEmptyY), "click", "1"})
                  .status,
              0);
    ASSERT_TRUE(WaitUntil([&] { return !HintShown(*screen_, 480); }));
    EXPECT_FALSE(program.Wait(0.5).has_value()) << "the click beside the buttons ended it";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(program.Wait(60), 0);
    EXPECT_FALSE(fs::exists(captures.path() / FrameFileName(1, 0)));
}

// The cover flow's frames from a card of three solid covers: 19 steps of 10 identical frames,
// each step lasting 300 ms on the real clock, long enough to be seen on the screen.
std::vector<test::Image> CoverFlowSteps(const fs::path& card) {
    TempFolder reference;
    std::string frames;
    for (int step = 0; step < 19; ++step)
        frames += (step ? "," : "") + std::to_string(step * 10 + 5);
    test::RunResult run = test::RunQuillory(
        {"--headless", "--no-sleep", "--screen", "640x480", "--storage-card", card.string(),
         "--demo", "30", "--capture", reference.path().string(), "--capture-frames", frames});
    std::vector<test::Image> steps;
    for (const std::string& name : Files(reference.path()))
        steps.push_back(test::ReadPng(reference.path() / name));
    return run.status == 0 ? steps : std::vector<test::Image>{};
}

// Template pixel positions: the centre of Demo30, and a point on its face beside the caption.
constexpr int kDemo30X = 363, kDemo30Y = 197;
constexpr int kDemo30FaceX = 330, kDemo30FaceY = 188;
// The launcher's buttons, above its status line.
constexpr int kButtonsHeight = 220;

// A person's session: pressing Demo30 shows it pressed and runs nothing; letting go runs it on
// the screen; a click made meanwhile is not acted on afterwards; the launcher comes back as it
// was, and waits for the next click.
TEST_F(X11Test, AClickedDemoShowsAndTheLauncherComesBack) {
    RequireTools({"xdotool"});
    TempFolder card, captures;
    covers::WriteColourTracks(card.path(), 3);
    std::vector<test::Image> steps = CoverFlowSteps(card.path());
    ASSERT_EQ(steps.size(), 19u);

    Child program({QUILLORY_BINARY, "--interactive", "--enable-all", "--screen", "640x480",
                   "--storage-card", card.path().string(), "--capture", captures.path().string(),
                   "--capture-frames", "0"});
    auto moveTo = [](int x, int y, std::vector<std::string> then = {}) {
        std::vector<std::string> args = {
            "xdotool",   "search",   "--sync", "--onlyvisible",   "--name",         "^Quillory$",
            "mousemove", "--window", "%1",     std::to_string(x), std::to_string(y)};
        args.insert(args.end(), then.begin(), then.end());
        return RunTool(args).status;
    };
    auto face = [&] {
        test::Image pixel = screen_->Grab(kDemo30FaceX, kDemo30FaceY, 1, 1);
        return pixel.empty() ? -1 : (pixel.rgb[0] << 16) | (pixel.rgb[1] << 8) | pixel.rgb[2];
    };
    ASSERT_EQ(moveTo(kEmptyX, kEmptyY), 0);
    ASSERT_TRUE(WaitUntil([&] { return face() == 0xE1E1E1; })) << std::hex << face();
    test::Image launcher = screen_->Grab(0, 0, 640, kButtonsHeight);

    ASSERT_EQ(moveTo(kDemo30X, kDemo30Y, {"mousedown", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return face() == 0xB8C8DC; })) << std::hex << face();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(captures.path() / FrameFileName(30, 0))) << "ran on the press";

    ASSERT_EQ(RunTool({"xdotool", "mouseup", "1"}).status, 0);
    test::Image shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = screen_->Grab(0, 0, 640, 480);
        return std::any_of(steps.begin(), steps.end(),
                           [&](const test::Image& step) { return SameImage(shown, step); });
    })) << "no frame of the cover flow on the screen";
    // The tap, during the demo: it would end the launcher if it were read afterwards.
    ASSERT_EQ(moveTo(kEmptyX, kEmptyY, {"click", "1"}), 0);

    // The demo's last frame stays until it is answered; the click made during the demo was not
    // the answer.
    ASSERT_TRUE(WaitUntil([&] { return HintShown(*screen_, 480); }, 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(HintShown(*screen_, 480)) << "the click made during the demo answered the hint";
    ASSERT_EQ(moveTo(kEmptyX, kEmptyY, {"click", "1"}), 0);

    EXPECT_TRUE(WaitUntil([&] {
        return SameImage(screen_->Grab(0, 0, 640, kButtonsHeight), launcher);
    })) << "the launcher did not come back";
    EXPECT_FALSE(program.Wait(1.0).has_value()) << "a click ended it";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(program.Wait(30), 0);
    EXPECT_EQ(program.err(), "");
}

// Demo01 draws one frame and returns: its frame stays on the screen, the hint over its foot,
// until a key brings the launcher back.
TEST_F(X11Test, ADemosLastFrameStaysUntilAKey) {
    RequireTools({"xdotool"});
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--interactive", "--enable-all", "--screen", "800x480",
                   "--capture", captures.path().string(), "--capture-frames", "0"});
    auto xdotool = [](std::vector<std::string> then) {
        std::vector<std::string> args = {"xdotool",       "search", "--sync",
                                         "--onlyvisible", "--name", "^Quillory$"};
        args.insert(args.end(), then.begin(), then.end());
        return RunTool(args).status;
    };
    ASSERT_EQ(xdotool({"mousemove", "--window", "%1", "700", "300"}), 0);
    test::Image launcher;
    ASSERT_TRUE(WaitUntil([&] {
        launcher = screen_->Grab(0, 0, 800, kButtonsHeight);
        return !launcher.empty() && launcher.rgb[0] == 0xEC;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    launcher = screen_->Grab(0, 0, 800, kButtonsHeight);

    ASSERT_EQ(xdotool({"mousemove", "--window", "%1", std::to_string(kDemo01X),
                       std::to_string(kDemo01Y), "click", "1"}),
              0);
    ASSERT_TRUE(WaitUntil([&] { return HintShown(*screen_, 480); }, 60));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Above the hint, the screen is the frame Demo01 drew: red, with white triangles.
    test::Image frame = test::ReadPng(captures.path() / FrameFileName(1, 0));
    ASSERT_EQ(frame.height, 480);
    const int above = 440;
    test::Image shown = screen_->Grab(0, 0, 800, above);
    frame.rgb.resize(static_cast<std::size_t>(800) * above * 3);
    frame.height = above;
    EXPECT_TRUE(SameImage(shown, frame)) << "the frame did not stay";
    EXPECT_EQ(std::vector<std::uint8_t>(frame.rgb.begin(), frame.rgb.begin() + 3),
              (std::vector<std::uint8_t>{0xFF, 0, 0}));
    EXPECT_TRUE(HintShown(*screen_, 480));

    ASSERT_EQ(RunTool({"xdotool", "key", "space"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return SameImage(screen_->Grab(0, 0, 800, kButtonsHeight), launcher);
    })) << "the launcher did not come back";
    EXPECT_FALSE(program.Wait(0.5).has_value()) << "the key ended the program";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(program.Wait(30), 0);
}

// In the interactive launcher a click beside the buttons leaves it running; Escape ends it with
// status 0.
TEST_F(X11Test, AClickBesideTheButtonsDoesNotQuit) {
    RequireTools({"xdotool"});
    Child program({QUILLORY_BINARY, "--interactive", "--screen", "800x480"});
    ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillory$",
                       "mousemove", "--window", "%1", "700", "400", "click", "1"})
                  .status,
              0);
    EXPECT_FALSE(program.Wait(1.5).has_value()) << "the click ended the program";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(program.Wait(30), 0);
    EXPECT_EQ(program.err(), "");
}

// Return right after the start runs the focused first button's demo; the arrows move the focus,
// which shows on the buttons.
TEST_F(X11Test, TheKeyboardFocusShowsAndReturnRunsItsDemo) {
    RequireTools({"xdotool"});
    TempFolder captures;
    Child program({QUILLORY_BINARY, "--interactive", "--enable-all", "--screen", "800x480",
                   "--capture", captures.path().string(), "--capture-frames", "0"});
    ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillory$",
                       "mousemove", "--window", "%1", "700", "300", "key", "Return"})
                  .status,
              0);
    ASSERT_TRUE(WaitUntil([&] { return HintShown(*screen_, 480); }, 60));
    EXPECT_EQ(Files(captures.path()), (std::vector<std::string>{FrameFileName(1, 0)}));
    ASSERT_EQ(RunTool({"xdotool", "key", "space"}).status, 0);
    ASSERT_TRUE(WaitUntil([&] { return !HintShown(*screen_, 480); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Demo01 above Demo02: their faces without the captions' rows.
    auto buttons = [&] { return screen_->Grab(14, 21, 72, 62); };
    auto button1 = [&] { return screen_->Grab(14, 21, 72, 8); };
    auto button2 = [&] { return screen_->Grab(14, 54, 72, 8); };
    test::Image focusedFirst = buttons();
    test::Image firstFocused = button1(), secondPlain = button2();
    EXPECT_FALSE(SameImage(firstFocused, secondPlain)) << "the focus does not show";
    ASSERT_EQ(RunTool({"xdotool", "key", "Down"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return SameImage(button2(), firstFocused) && SameImage(button1(), secondPlain);
    })) << "Down did not move the focus to Demo02";
    ASSERT_EQ(RunTool({"xdotool", "key", "Up"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return SameImage(buttons(), focusedFirst); }))
        << "Up did not bring it back";
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(program.Wait(30), 0);
}

// What a window manager's close button sends: WM_DELETE_WINDOW to the named window.
bool RequestClose(const std::string& display, const std::string& name) {
    RunResult found = RunTool({"xdotool", "search", "--name", name});
    if (found.status != 0)
        return false;
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(found.out);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(connection);
    return sent;
}

// A close request in the middle of a 1000-frame demo ends the program within a frame or two,
// cleanly: from the window manager's close button, and from the window destroyed by another
// client. Escape stops the demo as soon, and the launcher then ends as it does after its
// start-up demo. Every frame is captured, so the frames drawn after the request can be counted.
TEST_F(X11Test, ACloseRequestDuringALongDemoEndsTheProgramAtOnce) {
    RequireTools({"xdotool"});
    enum Request { Close, Destroy, Escape };
    for (Request request : {Close, Destroy, Escape}) {
        bool destroy = request == Destroy;
        SCOPED_TRACE(request == Close ? "WM_DELETE_WINDOW" : destroy ? "window destroyed" : "Esc");
        TempFolder captures, reportFolder;
        fs::path report = reportFolder.path() / "times.json";
        Child program({QUILLORY_BINARY, "--demo", "28", "--screen", "640x480", "--capture",
                       captures.path().string(), "--report", report.string()});
        ASSERT_TRUE(WaitUntil([&] { return LastCapturedFrame(captures.path()) >= 5; }));
        std::vector<std::string> xdotool = {"xdotool", "search", "--name", "^Quillory$"};
        if (destroy)
            xdotool.push_back("windowclose");
        else
            xdotool.insert(xdotool.end(), {"key", "--window", "%1", "Escape"});
        if (request == Close)
            ASSERT_TRUE(RequestClose(screen_->display(), "^Quillory$"));
        else
            ASSERT_EQ(RunTool(xdotool).status, 0);
        // Counted once the request is delivered: starting a tool on a busy machine takes
        // several frames' time.
        int before = LastCapturedFrame(captures.path());
        EXPECT_EQ(program.Wait(20), 0);
        EXPECT_EQ(program.err(), "");
        int last = LastCapturedFrame(captures.path());
        EXPECT_LE(last - before, destroy ? 4 : 2) << "frames drawn after the request";
        EXPECT_LT(last, 500);
        // The measured run says it was stopped, with the frames it drew.
        std::string times = ReadText(report);
        std::size_t frames = times.find("\"frames\": ");
        ASSERT_NE(frames, std::string::npos) << times;
        EXPECT_NEAR(std::atoi(times.c_str() + frames + 10), last + 1, 1) << times;
        EXPECT_NE(times.find("\"stopped\": true, \"interrupted\": false"), std::string::npos)
            << times;
    }
}

// The X server killed: while the launcher waits, and in the middle of demos that present all the
// time. One line on standard error and status 1, within a second.
TEST_F(X11Test, LosingTheDisplayEndsTheProgramWithOneLine) {
    const std::vector<std::vector<std::string>> runs = {
        {"--interactive"},
        {"--demo", "32"},
        {"--demo", "28"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.back());
        if (!screen_)
            screen_ = std::make_unique<VirtualScreen>();
        setenv("DISPLAY", screen_->display().c_str(), 1);
        TempFolder captures;
        std::vector<std::string> command = {
            QUILLORY_BINARY,          "--screen",         "640x480", "--capture",
            captures.path().string(), "--capture-frames", "3"};
        command.insert(command.end(), args.begin(), args.end());
        Child program(command);
        if (args[0] == "--interactive") {
            ASSERT_TRUE(WaitUntil([&] { return WindowGeometry("Quillory").has_value(); }))
                << program.err() << "the X server's log:\n"
                << screen_->Log();
        } else {
            fs::path third = captures.path() / FrameFileName(std::stoi(args[1]), 3);
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(third); })) << program.err();
        }
        std::string display = screen_->display();
        screen_->Stop();
        EXPECT_EQ(program.Wait(1.0), 1);
        EXPECT_EQ(program.err(), "quillory: lost the connection to the X display " + display +
                                     "; start the program again on a running display, or with "
                                     "--headless\n");
        screen_.reset();
    }
}

// The X server killed while every frame is captured and timed, a frame nearly always being
// written: the frames on disk are whole, none is left half-written, and the report holds the
// runs so far, the one cut short marked stopped and interrupted.
TEST_F(X11Test, LosingTheDisplayDuringACaptureKeepsWholeFramesAndTheReport) {
    TempFolder captures, reportFolder;
    fs::path report = reportFolder.path() / "times.json";
    Child program({QUILLORY_BINARY, "--screen", "640x480", "--demo", "1", "--demo", "28",
                   "--capture", captures.path().string(), "--report", report.string()});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(captures.path() / FrameFileName(28, 5)); }))
        << program.err();
    WaitUntil([&] { return test::Writing(captures.path()); }, 10, std::chrono::microseconds(200));
    std::string display = screen_->display();
    screen_->Stop();
    // The frames in hand are finished first.
    EXPECT_EQ(program.Wait(10), 1);
    EXPECT_EQ(program.err(), "quillory: lost the connection to the X display " + display +
                                 "; start the program again on a running display, or with "
                                 "--headless\n");
    EXPECT_EQ(test::CutShortCaptureFaults(captures.path(), report), "");
}

// The back end in this process: the messages its modal loop hands out, in order, for input
// that includes presses it must ignore. Pointer moves, which come between them, are skipped
// here.
TEST_F(X11Test, ModalLoopTranslatesInput) {
    RequireTools({"xdotool"});
    std::string error;
    ASSERT_TRUE(StartWindowSystem(false, error)) << error;
    ASSERT_STREQ(WindowSystemName(), "x11");
    HWND__ window = LauncherRecord(640, 480);
    ASSERT_TRUE(CurrentBackend().createWindow(&window));

    std::vector<std::string> script = {"xdotool",       "search", "--sync",
                                       "--onlyvisible", "--name", "^Quillory$"};
    auto clickAt = [&](int x, int y, const char* button) {
        script.insert(script.end(), {"mousemove", "--window", "%1", std::to_string(x),
                                     std::to_string(y), "click", button});
    };
    clickAt(kEmptyX, kEmptyY, "3");                               // not the left button: ignored
    clickAt(kDemo01X, kDemo01Y, "1");                             // disabled button: ignored
    script.insert(script.end(), {"key", "Print", "key", "Left"}); // Print has no virtual key
    // Pressed on Demo32 and let go beside it: cancelled.
    script.insert(script.end(),
                  {"mousemove", "--window", "%1", std::to_string(kDemo32X),
                   std::to_string(kDemo32Y), "mousedown", "1", "mousemove", "--window", "%1",
                   std::to_string(kDemo32X), std::to_string(kDemo32Y + 40), "mouseup", "1"});
    clickAt(kDemo32X, kDemo32Y, "1");
    script.insert(script.end(), {"key", "Escape"});
    clickAt(kEmptyX, kEmptyY, "1");
    script.push_back("windowclose");
    Child input(script);

    struct Expected {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Expected expected[] = {
        {WM_KEYDOWN, VK_LEFT, 1},
        {WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDC_DEMO32), BN_CLICKED), 0},
        {WM_KEYDOWN, VK_ESCAPE, 1},
        {WM_LBUTTONDOWN, MK_LBUTTON, (kEmptyY << 16) | kEmptyX},
    };
    int moves = 0;
    for (const Expected& e : expected) {
        MSG message{};
        do
            ASSERT_TRUE(CurrentBackend().getMessage(&window, message));
        while ((message.message == WM_MOUSEMOVE || message.message == WM_MOUSELEAVE) && ++moves);
        EXPECT_EQ(message.hwnd, &window);
        EXPECT_EQ(message.message, e.message);
        EXPECT_EQ(message.wParam, e.wParam);
        EXPECT_EQ(message.lParam, e.lParam);
    }
    // Destroyed by another client: no message can come any more.
    MSG message{};
    while (CurrentBackend().getMessage(&window, message))
        EXPECT_TRUE(message.message == WM_MOUSEMOVE || message.message == WM_MOUSELEAVE);
    EXPECT_GT(moves, 0);
    EXPECT_EQ(input.Wait(30), 0);
    CurrentBackend().destroyWindow(&window);
    StopWindowSystem();
}

// Children of the named window, as xwininfo counts them; -1 when it finds no such window.
int ChildWindows(const std::string& name) {
    RunResult info = RunTool({"xwininfo", "-children", "-name", name});
    if (info.status != 0)
        return -1;
    if (info.out.find("no children") != std::string::npos)
        return 0;
    std::size_t at = info.out.find(" child");
    std::size_t line = info.out.rfind('\n', at);
    return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + line + 1);
}

// Every InitEGL on the dialog gets a surface in a window of its own, and lets the earlier one go
// with its window, so a run of demos keeps one; after DestroyEGL the next InitEGL starts afresh.
TEST_F(X11Test, EachSurfaceGetsAWindowOfItsOwn) {
    RequireTools({"xwininfo"});
    std::string error;
    ASSERT_TRUE(StartWindowSystem(false, error)) << error;
    HWND__ window = LauncherRecord(320, 200);
    ASSERT_TRUE(CurrentBackend().createWindow(&window));

    // A null window goes to EGL, which refuses it.
    EXPECT_FALSE(InitEGL(nullptr));
    EXPECT_TRUE(InitEGL(&window));
    EXPECT_TRUE(InitEGL(&window));
    EXPECT_EQ(ChildWindows("Quillory"), 1);
    EGLint width = 0, height = 0;
    eglQuerySurface(g_eglDisplay, g_eglSurface, EGL_WIDTH, &width);
    eglQuerySurface(g_eglDisplay, g_eglSurface, EGL_HEIGHT, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    DestroyEGL();
    EXPECT_TRUE(InitEGL(&window));
    EXPECT_EQ(ChildWindows("Quillory"), 1);
    DestroyEGL();

    CurrentBackend().destroyWindow(&window);
    EXPECT_EQ(ChildWindows("Quillory"), -1);
    StopWindowSystem();
}

// A message box appears only over a window, and blocks until a key or a click closes it.
TEST_F(X11Test, MessageBoxWaitsForKeyOrClick) {
    RequireTools({"xdotool"});
    std::string error;
    ASSERT_TRUE(StartWindowSystem(false, error)) << error;
    // No window yet: standard error only, no box to wait for.
    EXPECT_EQ(MessageBoxW(nullptr, u"Can't Find Bitmap", u"Error", 0), IDOK);

    HWND__ window = LauncherRecord(640, 480);
    ASSERT_TRUE(CurrentBackend().createWindow(&window));
    // Chained after a search, xdotool sends keys to the found window and fails on the release
    // once the box has gone; on its own it presses the key on the server.
    const char* find = "xdotool search --sync --onlyvisible --name '^Error$'";
    const std::string closers[] = {
        std::string(find) + " windowfocus --sync %1 && xdotool key Return",
        std::string(find) + " mousemove --window %1 10 10 click 1",
    };
    for (const std::string& closer : closers) {
        Child input({"sh", "-c", closer});
        EXPECT_EQ(MessageBoxW(nullptr, u"Can't Find Bitmap", u"Error", 0), IDOK);
        EXPECT_EQ(input.Wait(30), 0) << closer << ": " << input.err();
        EXPECT_NE(RunTool({"xdotool", "search", "--name", "^Error$"}).status, 0)
            << "the box is still there";
    }
    CurrentBackend().destroyWindow(&window);
    StopWindowSystem();
}
