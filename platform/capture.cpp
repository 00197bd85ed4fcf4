/*
 * Counts the frames a demo presents and, when a folder is set, reads the wanted ones back from GL
 * and writes them as PNG files. StartCapture stores the settings; BeginDemoRun then names the run
 * and restarts its frame numbers, CapturePresentedFrame deals with one frame at a time, and
 * EndDemoRun writes the last one if it was asked for. The run's name and counters are file-level
 * state shared without a lock, so these calls must not overlap.
 */
#include "platform/capture.h"

#include "platform/png_file.h"
#include "platform/run_report.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
CaptureSettings g_settings;
bool g_capturing = false;
int g_demo = 0;
int g_frame = 0;
long g_processFrames = 0;
std::map<int, int> g_runsOfDemo;
std::string g_runName;
// The newest frame, kept when the last frame of a run is asked for.
std::vector<std::uint8_t> g_lastPixels;
int g_lastWidth = 0, g_lastHeight = 0, g_lastFrame = -1;

[[noreturn]] void Fail(const std::string& error) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    std::exit(1);
}

// Frame 12 of demo 3 gives demo03-0012.png, and demo03.2-0012.png in that demo's second run.
fs::path FramePath(int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d.png", g_runName.c_str(), frame);
    return g_settings.folder / name;
}

void Save(int frame, int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string error;
    if (!WritePngRgb(FramePath(frame), width, height, rgb.data(), error))
        Fail(error);
}

// An empty list means every frame, unless the last was asked for: then this is false throughout
// and EndDemoRun does the saving.
bool Wanted(int frame) {
    if (g_settings.frames.empty() && !g_settings.last)
        return true;
    return std::find(g_settings.frames.begin(), g_settings.frames.end(), frame) !=
           g_settings.frames.end();
}
} // namespace

bool StartCapture(const CaptureSettings& settings, std::string& error) {
    g_settings = settings;
    g_capturing = !settings.folder.empty();
    if (!g_capturing)
        return true;
    std::error_code ec;
    fs::create_directories(settings.folder, ec);
    if (ec || !fs::is_directory(settings.folder)) {
        error = "cannot create the capture folder " + settings.folder.string() +
                (ec ? ": " + ec.message() : "");
        return false;
    }
    // A folder that already exists passes the step above even when read-only, so writing is tested
    // here rather than at the first frame.
    if (access(settings.folder.c_str(), W_OK) != 0) {
        error = "cannot write to the capture folder " + settings.folder.string();
        return false;
    }
    return true;
}

void BeginDemoRun(int demoNumber) {
    g_demo = demoNumber;
    g_frame = 0;
    g_lastFrame = -1;
    int run = ++g_runsOfDemo[demoNumber];
    char name[32];
    if (run == 1)
        std::snprintf(name, sizeof name, "demo%02d", demoNumber);
    else
        std::snprintf(name, sizeof name, "demo%02d.%d", demoNumber, run);
    g_runName = name;
    ReportRunBegins(demoNumber, run);
}

void EndDemoRun() {
    ReportRunEnds();
    // A last frame that was also on the list is already on disk and is not written twice.
    if (g_capturing && g_settings.last && g_lastFrame >= 0 && !Wanted(g_lastFrame))
        Save(g_lastFrame, g_lastWidth, g_lastHeight, g_lastPixels);
    g_lastFrame = -1;
}

void CapturePresentedFrame() {
    // Counting comes before any early return, so frame numbers stay true whether or not a picture
    // is taken.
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
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows of width * 4 bytes need no padding at alignment 4; at 8, an odd width would add 4 bytes
    // a row and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // GL's rows start at the bottom; a picture file's at the top.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
        std::uint8_t* dst = &rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    if (wanted)
        Save(frame, width, height, rgb);
    if (g_settings.last) {
        // The pixels are moved out, so this has to follow Save.
        g_lastPixels = std::move(rgb);
        g_lastWidth = width;
        g_lastHeight = height;
        g_lastFrame = frame;
    }
}

int FramesPresentedInRun() {
    return g_frame;
}
long FramesPresentedInProcess() {
    return g_processFrames;
}
