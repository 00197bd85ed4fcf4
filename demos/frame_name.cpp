#include "demos/frame_name.h"

#include <cstdio>

std::string RunName(int demo, int run) {
    char name[32];
    if (run <= 1)
        std::snprintf(name, sizeof name, "demo%02d", demo);
    else
        std::snprintf(name, sizeof name, "demo%02d.%d", demo, run);
    return name;
}

std::string DemoName(int demo) {
    char name[16];
    std::snprintf(name, sizeof name, "Demo%02d", demo);
    return name;
}

std::string FrameFileName(int demo, int frame, int run) {
    char name[48];
    std::snprintf(name, sizeof name, "%s-%04d.png", RunName(demo, run).c_str(), frame);
    return name;
}
