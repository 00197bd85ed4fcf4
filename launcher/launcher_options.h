// How this run of the launcher was asked to start.
#pragma once

#include <vector>

struct LaunchOptions {
    std::vector<int> demos; // run these in place of the start-up demo
    bool interactive = false;
    bool serveRuns = false; // the demos to run come from standard input (launcher/fresh_runs.h)
};

extern LaunchOptions g_launchOptions;
