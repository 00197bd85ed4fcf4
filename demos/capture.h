// Frame capture: every presented frame can be read back just before it is presented and saved
// as DIR/demoNN-FFFF.png (the K-th run of a demo in one command line: demoNN.K-FFFF.png).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct CaptureSettings {
    std::filesystem::path folder; // empty: no capture
    std::vector<int> frames;      // empty and !last: every frame
    bool last = false;            // also the last frame of each run
    // Frames asked for that a run never presented are said on standard error; a fresh run's
    // parent says so itself, in terms of its own command.
    bool sayUnpresented = true;
};

// Makes the folder if needed and checks that it can be written. False with the reason when not.
// A program that ends at once (platform/ending.h) first finishes the frames being written.
bool StartCapture(const CaptureSettings& settings, std::string& error);

// Frames are numbered per demo run.
void BeginDemoRun(int demoNumber);
void EndDemoRun();

// Called just before a frame is presented, with the frame's surface current. Ends the program
// (platform/ending.h) with status 1 and a message when a capture cannot be written.
void CapturePresentedFrame();

// Frames presented in the current (or last) demo run, and in the whole process.
int FramesPresentedInRun();
long FramesPresentedInProcess();
