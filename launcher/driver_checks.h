// What validation checks of a run besides its pictures: the GL errors it raised against those its
// demo raises on purpose.
#pragma once

#include "demos/demo.h"
#include "demos/run_report.h"

#include <string>
#include <vector>

// Empty when the run raised exactly the demo's purposeful errors; else every error it raised
// that the demo does not, with the first frame that raised it, and every purposeful one it did
// not raise, with the call that should have, separated by "; ".
std::string GlErrorFault(const Demo& demo, const std::vector<GlErrorSeen>& seen);
