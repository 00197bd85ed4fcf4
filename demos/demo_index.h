// The demo index: number, handler and a one-line description of every demo. It drives the
// dialog's message map, --list and the test that runs every demo off screen.
#pragma once

#include "platform/types.h"

struct DemoEntry {
    int number;
    void (*run)(HWND window); // null: not built yet
    const char* description;
};

inline constexpr int kDemoCount = 33;
extern const DemoEntry g_demoIndex[kDemoCount];

// The entry for demo 1-33, or null.
const DemoEntry* FindDemo(int number);
bool IsDemoAvailable(int number);
// "Demo NN is not available yet", on standard error, with where to see the demos there are.
void ReportDemoNotAvailable(int number);
