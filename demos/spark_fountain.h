// Demo33: a hundred textured sparks burst from one point, fall under a constant pull, fade and
// restart from the same point, for 200 frames. It releases the EGL context at its end.
#pragma once

#include "demos/demo.h"

struct Spark {
    int active; // 1 once started
    float life; // 1.0 at the start; the alpha of its colour
    float fade; // taken from life every frame
    float r, g, b;
    float x, y, z;
    float xi, yi, zi; // speed
    float xg, yg, zg; // pull, added to the speed every frame
};

inline constexpr int kSparkCount = 100;
inline constexpr int kSparkColourCount = 12;

extern Spark g_sparks[kSparkCount];
extern const float g_sparkColours[kSparkColourCount][3];

// The records the demo index lists.
extern const Demo g_demo33;

void OnDemo33(HWND window);

// Starts spark `index` at the origin with this speed and the colour of the table at colourIndex;
// an index outside the table takes colour 0. Draws one random number, for the fade.
void InitSpark(int index, int colourIndex, float xi, float yi, float zi);
