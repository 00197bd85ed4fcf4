// The ten cover pictures compiled into the program, drawn at build time by
// tools/make_builtin_covers.cpp.
#pragma once

constexpr int BUILTIN_COVER_COUNT = 10;
constexpr int BUILTIN_COVER_SIZE = 128;

// Ten pictures of BUILTIN_COVER_SIZE x BUILTIN_COVER_SIZE RGB565 pixels (red in the top five
// bits), bottom row first so that the first row uploaded is the bottom of the picture.
extern const unsigned short* const g_builtinCovers[10];
