#include "demos/demo_index.h"

#include "demos/cover_carousel.h"
#include "demos/cover_flow.h"
#include "demos/demos_01_04.h"
#include "demos/demos_05_08.h"
#include "demos/demos_09_12.h"
#include "demos/particle_fountain.h"
#include "demos/spark_fountain.h"
#include "demos/text_stars.h"

#include <cstdio>

const DemoEntry g_demoIndex[kDemoCount] = {
    {1, OnDemo01, "three white triangles at three depths in a perspective view"},
    {2, OnDemo02, "a white square in a unit orthographic view"},
    {3, OnDemo03, "a smoothly shaded red, green and blue triangle"},
    {4, OnDemo04, "the shaded triangle with identity matrices"},
    {5, OnDemo05, "a shaded triangle tipped about X and a flat square turned about Y"},
    {6, OnDemo06, "four colour triangles at two depths, the depth test deciding what covers what"},
    {7, OnDemo07, "a depth-tested orthographic view with a fixed viewport, left empty"},
    {8, OnDemo08, "the cube in face colours, flat shaded, turned about X and Y"},
    {9, OnDemo09, "a cube of integer vertices drawn face by face from index lists"},
    {10, OnDemo10, "an open box that shows back-face culling"},
    {11, OnDemo11, "a lit cube whose material follows the face colours"},
    {12, OnDemo12, "a sphere lit by a red light with a white specular highlight"},
    {13, nullptr, "textured cube"},
    {14, nullptr, "blended cube"},
    {15, nullptr, "textured and blended cube"},
    {16, nullptr, "translucent lit cube"},
    {17, nullptr, "waving flag"},
    {18, nullptr, "cube in fog"},
    {19, nullptr, "multi-pass layered texturing"},
    {20, nullptr, "stencil reflection"},
    {21, nullptr, "cube textured through a drawing canvas"},
    {22, nullptr, "cube textured from a decoded picture"},
    {23, nullptr, "fixed-point triangle"},
    {24, nullptr, "fixed-point indexed cube"},
    {25, nullptr, "fixed-point cube"},
    {26, nullptr, "fixed-point textured cube"},
    {27, nullptr, "fixed-point multitextured cube"},
    {28, OnDemo28, "carousel of the ten built-in covers"},
    {29, OnDemo29, "carousel of the music folder's covers"},
    {30, OnDemo30, "cover flow of the music folder's covers"},
    {31, OnDemo31, "twenty coloured copies of a Hangul word spiralling into the centre"},
    {32, OnDemo32, "particle fountain over a turning floor"},
    {33, OnDemo33, "textured sparks bursting from one point, falling, fading and restarting"},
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
