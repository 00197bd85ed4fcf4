// Every demo's record, by number. The dialog's message map, the gallery, validation, the tests
// and the benchmarks all read them here; --list reads the program's copy of their facts
// (demos/facts_writer).
#pragma once

#include "demos/demo.h"

inline constexpr int kDemoCount = 33;
extern const Demo* const g_demos[kDemoCount];

// The record of demo 1-33, or null.
inline const Demo* FindDemo(int number) {
    return number < 1 || number > kDemoCount ? nullptr : g_demos[number - 1];
}
