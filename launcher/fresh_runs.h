// Demo frames rendered each in a fresh run of the program, with the virtual clock, for the
// gallery and validation: what a demo draws then does not depend on what ran before it.
#pragma once

#include "launcher/frame_check.h"

#include <string>
#include <vector>

struct FreshRunOptions {
    bool headless = true;
    // Options of this run that a fresh run keeps (the storage card, the code page, the screen).
    std::vector<std::string> forwarded;
};

// Runs the demo once, only as far as the last frame asked for, and returns the frames in their
// order; a frame the demo never presented comes back empty. False with the reason when the run
// itself failed.
bool RenderDemoFrames(int demo, const std::vector<int>& frames, const FreshRunOptions& options,
                      std::vector<Picture>& pictures, std::string& error);

// Whether fresh runs have somewhere to save their frames: a folder can be made under the
// temporary folder and written. False with the reason, naming the folder.
bool CheckFreshRunFolder(std::string& error);
