// What validation checks of a run besides its pictures: the GL errors it raised against those its
// demo raises on purpose, and the EGL configuration it drew with against the references'.
#pragma once

#include "demos/demo.h"
#include "demos/run_report.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Empty when the run raised exactly the demo's purposeful errors; else every error it raised
// that the demo does not, with the first frame that raised it, and every purposeful one it did
// not raise, with the call that should have, separated by "; ".
std::string GlErrorFault(const Demo& demo, const std::vector<GlErrorSeen>& seen);

// The file beside the reference frames that names the configuration they were drawn with.
inline constexpr char kReferenceConfigFile[] = "egl_config.txt";

// The file's text for a configuration: a comment, then "red 8, green 8, blue 8, alpha 0, depth
// 24, stencil 8, surfaces pbuffer".
std::string ReferenceConfigText(const EglConfigSummary& config);
// Reads the text back (id 1: known); false with the reason when a size is missing or not a
// number. Comment lines start with '#'.
bool ParseReferenceConfig(std::string_view text, EglConfigSummary& config, std::string& error);
// The folder's file read and parsed. No file is no error: the references predate it, and
// `config` stays unknown (id 0).
bool ReadReferenceConfig(const std::filesystem::path& folder, EglConfigSummary& config,
                         std::string& error);
// The worker's option asking for the configuration: "--egl-config", "8,8,8,0,24,8".
std::vector<std::string> EglConfigOption(const EglConfigSummary& config);

// Why the demo's frames cannot be compared ("they blend by ..."), drawn with `drawn` against
// references drawn with `references`; empty when they can (or either is unknown). Only a demo whose
// frames read the destination alpha depends on the configuration.
std::string UncomparableFrames(const Demo& demo, const EglConfigSummary& drawn,
                               const EglConfigSummary& references);
