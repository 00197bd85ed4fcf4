// Every demo's record, by number. The dialog's message map, --list, the gallery, validation, the
// tests and the benchmarks all read them here.
#pragma once

#include "demos/demo.h"

inline constexpr int kDemoCount = 33;
extern const Demo* const g_demos[kDemoCount];

// The record of demo 1-33, or null.
const Demo* FindDemo(int number);
