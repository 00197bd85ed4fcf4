#include "demos/demo_index.h"

#include "demos/cover_carousel.h"
#include "demos/cover_flow.h"
#include "demos/demos_01_04.h"
#include "demos/demos_21_22.h"
#include "demos/demos_23_25.h"
#include "demos/demos_26_27.h"
#include "demos/particle_fountain.h"

#include <cstdio>

const DemoEntry g_demoIndex[kDemoCount] = {
    {1, OnDemo01, "three white triangles at three depths in a perspective view"},
    {2, OnDemo02, "a white square in a unit orthographic view"},
    {3, OnDemo03, "a smoothly shaded red, green and blue triangle"},
    {4, OnDemo04, "the shaded triangle with identity matrices"},
    {5, nullptr, "transformed shapes"},
    {6, nullptr, "coloured shapes"},
    {7, nullptr, "depth-tested shapes"},
    {8, nullptr, "the first cube"},
    {9, nullptr, "lighting"},
    {10, nullptr, "materials"},
    {11, nullptr, "lit sphere"},
    {12, nullptr, "lit sphere and cube"},
    {13, nullptr, "textured cube"},
    {14, nullptr, "blended cube"},
    {15, nullptr, "textured and blended cube"},
    {16, nullptr, "translucent lit cube"},
    {17, nullptr, "waving flag"},
    {18, nullptr, "cube in fog"},
    {19, nullptr, "multi-pass layered texturing"},
    {20, nullptr, "stencil reflection"},
    {21, OnDemo21, "lit cube textured with 001.jpg drawn into a DirectDraw canvas"},
    {22, OnDemo22, "lit cube textured with 001.jpg decoded into an imaging bitmap"},
    {23, OnDemo23, "fixed-point spinning triangle with byte colours"},
    {24, OnDemo24, "fixed-point flat-coloured cube in an orthographic box"},
    {25, OnDemo25, "fixed-point flat-coloured cube in perspective"},
    {26, OnDemo26, "fixed-point cube textured with 001.jpg"},
    {27, OnDemo27, "fixed-point cube with 001.jpg and 002.jpg added on two texture units"},
    {28, OnDemo28, "carousel of the ten built-in covers"},
    {29, OnDemo29, "carousel of the music folder's covers"},
    {30, OnDemo30, "cover flow of the music folder's covers"},
    {31, nullptr, "text stars"},
    {32, OnDemo32, "particle fountain over a turning floor"},
    {33, nullptr, "spark fountain"},
};

const DemoEntry* FindDemo(int number) {
    if (number < 1 || number > kDemoCount)
        return nullptr;
    return &g_demoIndex[number - 1];
}

bool IsDemoAvailable(int number) {
    const DemoEntry* demo = FindDemo(number);
    return demo && demo->run;
}

void ReportDemoNotAvailable(int number) {
    std::fprintf(stderr, "Demo %02d is not available yet\n", number);
}
