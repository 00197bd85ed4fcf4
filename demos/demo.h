// The demo contract. A demo is a record: what it is, how many frames a run has and how they are
// paced, the frames it is known by, and its steps. One runner takes every demo through the same
// run on the launcher's window: a fresh EGL context, the demo's set-up, its frames (each one
// presented, captured when asked for, timed when reported), and what it does after the run.
//
// Every demo file reads the same way: its tables, its set-up, its frame, what it does after the
// run, and its record.
#pragma once

#include "platform/types.h"
#include "render/egl_context.h"

#include <GLES/gl.h>

// What follows each presented frame: the 30 ms pause of most loop demos, or nothing (a still
// demo, or one whose presentation sets the pace).
enum class Pacing { Pause30, None };

// A fixed viewport in the lower-left corner, whatever the screen's size; {0, 0}: the whole
// window.
struct DemoViewport {
    int width, height;
};
inline constexpr DemoViewport kWholeWindow = {0, 0};
inline constexpr DemoViewport kViewport640x480 = {640, 480};
inline constexpr DemoViewport kViewport800x480 = {800, 480};

// A GL error a demo's run raises on purpose, and the call that raises it, for a failure to name
// when a driver does not.
struct PurposefulGlError {
    GLenum error = GL_NO_ERROR; // GL_NO_ERROR ends the list
    const char* call = "";
};

struct Demo {
    int number;
    const char* description;
    // The handler the dialog's button calls (OnDemoNN): runs this record.
    void (*handler)(HWND window);
    int frames; // in a whole run
    Pacing pacing;
    DemoViewport viewport;
    int galleryFrame;     // the frame that shows it best
    int checkedFrames[3]; // frames kept as references; -1 ends the list early
    // The GL features its frames exercise, comma-separated, most telling first: what a failed
    // comparison points a driver engineer to.
    const char* features = "";
    // The GL errors its run raises on purpose; validation fails a run that raises another or
    // misses one of these.
    PurposefulGlError glErrors[2] = {};
    // Its frames blend by the framebuffer's alpha (GL_DST_ALPHA), so they can be compared only
    // when drawn with as many alpha bits as the references were.
    bool readsDestinationAlpha = false;

    // The steps, in the order the runner takes them; null: nothing to do.
    void (*prepare)() = nullptr;          // before the GL context is made
    BOOL (*setUp)(HWND window) = nullptr; // on the fresh context; FALSE: no frame is drawn
    void (*frame)(int frame) = nullptr;   // draws frame 0, 1, ... of the run; then presented
    void (*afterRun)() = nullptr;         // once the frames are done, or a stop was asked for
    void (*release)() = nullptr;          // undoes prepare, whether or not a frame was drawn
    // Puts back, as a new process has it, state this demo shares with other runs. Only runs that
    // must not depend on what ran before (the gallery, validation) call it, first of all: in the
    // launcher a run carries on where the last left it.
    void (*forgetShared)() = nullptr;
};

// Runs the demo to its end, or until the window's close or Escape asks it to stop.
void RunDemo(const Demo& demo, HWND window);
// Every later run ends once this many frames are presented, as a stop would end it; 0: no limit.
void LimitRunFrames(int frames);

// The runner's own steps, for the few places that need one alone (the benchmarks' floors, the
// call-watching tests). StartDemo makes the context: when it cannot, it prints
// "EGL Initialize Failed\n" once and returns FALSE. PresentFrame presents the finished frame and
// returns FALSE once the run has been asked to stop.
BOOL StartDemo(HWND window);
BOOL PresentFrame();

// A demo has returned to the window: what arrived after its last frame is dropped as its frames'
// input was (a close request still counts), and the dialog is shown again over its last frame.
void DemoReturned(HWND window);
// The window was asked to close while a demo ran: the program should end.
bool WindowCloseRequested();
// The last run ended early, on a request to stop or to close, rather than after its last frame.
bool LastRunStopped();
