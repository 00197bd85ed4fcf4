#include "demos/capture.h"

#include "demos/frame_name.h"
#include "demos/run_report.h"
#include "platform/ending.h"
#include "platform/png_file.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {
CaptureSettings g_settings;
bool g_capturing = false;
int g_demo = 0;
int g_frame = 0;
long g_processFrames = 0;
std::map<int, int> g_runsOfDemo;
std::string g_runName;
// The newest frame read back, GL's RGBA rows bottom first; g_lastFrame says which when the last
// frame of a run is asked for.
std::vector<std::uint8_t> g_pixels;
int g_pixelsWidth = 0, g_pixelsHeight = 0, g_lastFrame = -1;

// Through the ending hooks, so that the frames still being written are finished and the report
// of what ran is kept.
[[noreturn]] void Fail(const std::string& error) {
    EndProgramNow("quillory: " + error + "; the run stops here");
}

fs::path FramePath(int frame) {
    return g_settings.folder / FrameFileName(g_demo, frame, g_runsOfDemo[g_demo]);
}

// Frames being encoded and written on other cores while the next ones are drawn, oldest first:
// each one's error, empty once written. Two at most, so that at most three frames' pixels are
// held: one frame's encoding takes longer than drawing the next.
std::deque<std::future<std::string>> g_writing;
constexpr std::size_t kFramesBeingWritten = 2;

// The same writers counted for the ending hook, which may run on another thread while this one
// draws or waits on a dead display: it waits for them (they never touch the display), and no
// writer starts after it, as one would be cut off halfway by the end.
std::mutex g_writersLock;
std::condition_variable g_writerDone;
int g_writers = 0;
bool g_ending = false;

void FinishFramesBeingWritten(const std::string&) {
    std::unique_lock<std::mutex> lock(g_writersLock);
    g_ending = true;
    g_writerDone.wait(lock, [] { return g_writers == 0; });
}

// Until no more than `pending` frames are still being written.
void WaitForWriting(std::size_t pending = 0) {
    while (g_writing.size() > pending) {
        std::string error = g_writing.front().get();
        g_writing.pop_front();
        if (!error.empty())
            Fail(error);
    }
}

// The pixels go with the frame to the writer; the next frame is read into a new buffer. GL's rows
// start at the bottom; a picture file's at the top.
void Save(int frame, int width, int height) {
    WaitForWriting(kFramesBeingWritten - 1);
    {
        std::lock_guard<std::mutex> lock(g_writersLock);
        if (g_ending)
            return;
        ++g_writers;
    }
    g_writing.push_back(std::async(std::launch::async, [file = FramePath(frame), width, height,
                                                        pixels = std::move(g_pixels)] {
        std::string error;
        std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
        WritePng(file, width, height, 4,
                 pixels.data() + static_cast<std::size_t>(height - 1) * width * 4, -stride, error);
        {
            std::lock_guard<std::mutex> lock(g_writersLock);
            --g_writers;
        }
        g_writerDone.notify_all();
        return error;
    }));
    g_pixels.clear();
}

bool Wanted(int frame) {
    if (g_settings.frames.empty() && !g_settings.last)
        return true;
    return std::find(g_settings.frames.begin(), g_settings.frames.end(), frame) !=
           g_settings.frames.end();
}
} // namespace

bool StartCapture(const CaptureSettings& settings, std::string& error) {
    g_settings = settings;
    // Runs are numbered within one command line, however many the process has seen.
    g_runsOfDemo.clear();
    g_capturing = !settings.folder.empty();
    if (!g_capturing)
        return true;
    static bool hooked = false;
    if (!hooked)
        AddEndingHook(FinishFramesBeingWritten);
    hooked = true;
    std::error_code ec;
    fs::create_directories(settings.folder, ec);
    if (ec || !fs::is_directory(settings.folder)) {
        error = "cannot create the capture folder " + settings.folder.string() +
                (ec ? ": " + ec.message() : "");
        return false;
    }
    if (std::string why; !CanWriteInFolder(settings.folder, why)) {
        error = "cannot write to the capture folder " + EscapeControls(settings.folder.string()) +
                ": " + why;
        return false;
    }
    return true;
}

void BeginDemoRun(int demoNumber) {
    g_demo = demoNumber;
    g_frame = 0;
    g_lastFrame = -1;
    int run = ++g_runsOfDemo[demoNumber];
    g_runName = RunName(demoNumber, run);
    ReportRunBegins(demoNumber, run);
}

// Frames asked for by number that this run never reached are said to be missing, not left to be
// noticed by their absence.
static void ReportFramesNotPresented() {
    std::vector<int> missing;
    for (int frame : g_settings.frames)
        if (frame >= g_frame)
            missing.push_back(frame);
    if (missing.empty())
        return;
    std::string text = missing.size() == 1 ? "frame " : "frames ";
    for (std::size_t i = 0; i < missing.size(); ++i)
        text += (i ? ", " : "") + std::to_string(missing[i]);
    text += missing.size() == 1 ? " was" : " were";
    std::string presented =
        g_frame == 0 ? "no frame" : "frames 0 to " + std::to_string(g_frame - 1);
    std::fprintf(stderr, "quillory: --capture-frames: %s presented %s, so %s not saved\n",
                 g_runName.c_str(), presented.c_str(), text.c_str());
}

void EndDemoRun() {
    ReportRunEnds();
    if (g_capturing && g_settings.last && g_lastFrame >= 0 && !Wanted(g_lastFrame))
        Save(g_lastFrame, g_pixelsWidth, g_pixelsHeight);
    // A run's frames are all on disk, or their error said, before the run is over.
    WaitForWriting();
    if (g_capturing && g_settings.sayUnpresented)
        ReportFramesNotPresented();
    g_lastFrame = -1;
}

void CapturePresentedFrame() {
    int frame = g_frame++;
    ++g_processFrames;
    if (!g_capturing)
        return;
    bool wanted = Wanted(frame);
    if (!wanted && !g_settings.last)
        return;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint width = 0, height = 0;
    if (surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &width) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &height) || width <= 0 || height <= 0)
        return;
    // Read into the buffer kept for the last frame; it is needed again only if the next frame
    // is not saved.
    std::vector<std::uint8_t>& rgba = g_pixels;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (wanted)
        Save(frame, width, height);
    g_pixelsWidth = width;
    g_pixelsHeight = height;
    g_lastFrame = g_settings.last ? frame : -1;
}

int FramesPresentedInRun() {
    return g_frame;
}
long FramesPresentedInProcess() {
    return g_processFrames;
}
