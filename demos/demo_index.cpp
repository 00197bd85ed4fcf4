#include "demos/demo_index.h"

#include "demos/cover_carousel.h"
#include "demos/cover_flow.h"
#include "demos/demos_01_04.h"
#include "demos/demos_05_08.h"
#include "demos/demos_09_12.h"
#include "demos/demos_13_15.h"
#include "demos/demos_16_18.h"
#include "demos/demos_19_20.h"
#include "demos/demos_21_22.h"
#include "demos/demos_23_25.h"
#include "demos/demos_26_27.h"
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
    {13, OnDemo13, "the flag-textured cube under an ambient light"},
    {14, OnDemo14, "the textured cube with the flag repeated twice on two faces"},
    {15, OnDemo15, "four translucent bars blended over a grey background"},
    {16, OnDemo16, "the lit, textured cube blended additively with depth testing off"},
    {17, OnDemo17, "a waving flag: a textured grid whose sine profile travels along it"},
    {18, OnDemo18, "the lit, textured cube turning in exponential fog"},
    {19, OnDemo19, "one quad in three textured layers: a picture, a scrolling multiply and add"},
    {20, OnDemo20, "a spinning, bobbing cube reflected in a translucent floor through the stencil"},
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
