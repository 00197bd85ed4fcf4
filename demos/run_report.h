// The frame-time report (--report FILE): one record per demo run, with the time of every frame
// measured once the GL has drawn it, written as JSON or CSV when the program ends.
//
// Off unless started. While on, a presented frame costs one clock read and one store into a
// buffer reserved up front (65536 frames a run; a longer run grows it, never a frame in a
// hundred), under a lock that no other thread takes before the program ends, so timing a run
// does not change what it times. A program that ends at once (platform/ending.h) still writes
// the report, the run in progress marked stopped and interrupted.
#pragma once

#include <filesystem>
#include <string>

// Read by the frame loop on every frame, so a plain flag and nothing more.
inline bool g_reportingFrames = false;

// Chooses JSON or CSV by the file's ending (.json, .csv) and checks that the file can be
// written there, so that a report that cannot be kept is refused before anything runs. False
// with the reason when the file cannot be a report.
bool StartRunReport(const std::filesystem::path& file, std::string& error);
// Turns the report off and forgets its records, written or not.
void StopRunReport();

// Called as a demo run begins and ends (run: the how-manieth run of this demo on the command
// line, from 1), and for every frame once it has been drawn, with its context still current.
void ReportRunBegins(int demo, int run);
void ReportFrameFinished();
void ReportRunEnds();
// The run in progress ends before its last frame: asked to stop, or by a signal (interrupted).
void ReportRunStopped(bool interrupted);

// A GL error a run raised: its code, the first read that found it (after frame N; -1: after the
// set-up) and how many reads found it.
struct GlErrorSeen {
    unsigned code = 0;
    int firstFrame = 0;
    int frameCount = 0;
};
// Reads every GL error pending after the run's set-up (frame -1) or one of its frames, for the
// run's record.
void ReportGlErrors(int frame);
// "GL_INVALID_VALUE"; "GL error 0x1234" for a code GL ES 1.1 does not name.
std::string GlErrorName(unsigned code);

// Writes every record as platform/safe_file.h writes, so the file appears whole or not at all.
// False with the reason when it cannot be written; no file is left then.
bool WriteRunReport(std::string& error);

// The EGL configuration a run drew with; id 0 when it could not be read.
struct EglConfigSummary {
    int id = 0;
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    char surfaces[32] = {}; // the surface types it offers: "window|pbuffer", say
};
// As the report writes it: a JSON object, or for CSV one quoted field of name=value pairs.
std::string EglConfigText(const EglConfigSummary& config, bool csv);

// The figures of a run's frame times. A frame's time runs from the end of the frame before to
// its own end. The first frame has no frame before it: its time, from the run's start, holds the
// demo's set-up and is kept apart, so the figures are those of the frames after it.
struct FrameFigures {
    int count = 0; // frames counted in the figures
    double minMs = 0, medianMs = 0, p95Ms = 0, maxMs = 0;
};
// Sorts `frameNs` in place. Median of an even count: the mean of the middle two; the 95th
// percentile: nearest rank (the smallest time that at least 95% of frames do not exceed).
FrameFigures FigureFrameTimes(long long* frameNs, int count);
