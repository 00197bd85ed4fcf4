#include "launcher/demo_frames.h"

// A still demo has only frame 0. A loop demo shows a frame where its motion reads well, and keeps
// that one and its last as references (the fountain also one from before its pause).
// clang-format off
static const DemoFrames kDemoFrames[] = {
//  demo gallery checked
    { 1,   0, {  0,  -1,  -1}},
    { 2,   0, {  0,  -1,  -1}},
    { 3,   0, {  0,  -1,  -1}},
    { 4,   0, {  0,  -1,  -1}},
    { 5,   0, {  0,  -1,  -1}},
    { 6,   0, {  0,  -1,  -1}},
    { 7,   0, {  0,  -1,  -1}},
    { 8,   0, {  0,  -1,  -1}},
    { 9,   0, {  0,  -1,  -1}},
    {10,   0, {  0,  -1,  -1}},
    {11,   0, {  0,  -1,  -1}},
    {12,   0, {  0,  -1,  -1}},
    {13,   0, {  0,  -1,  -1}},
    {14,   0, {  0,  -1,  -1}},
    {15,   0, {  0,  -1,  -1}},
    {16,   0, {  0,  -1,  -1}},
    {17, 100, {100, 999,  -1}},
    {18,  40, { 40, 999,  -1}},
    {19,  50, { 50,  99,  -1}},
    {20,  52, { 52, 999,  -1}},
    {21,   3, {  3,  99,  -1}},
    {22,   3, {  3,  99,  -1}},
    {23,   5, {  5,  99,  -1}},
    {24,   4, {  4,  99,  -1}},
    {25,   4, {  4,  99,  -1}},
    {26,   4, {  4,  99,  -1}},
    {27,   4, {  4,  99,  -1}},
    {28,  30, { 30, 999,  -1}},
    {29,  30, { 30,  99,  -1}},
    {30,  55, { 55, 189,  -1}},
    {31,  40, { 40, 300,  -1}},
    {32, 450, { 64, 300, 499}},
    {33, 150, {150, 199,  -1}},
};
// clang-format on

const DemoFrames* FindDemoFrames(int demo) {
    for (const DemoFrames& frames : kDemoFrames)
        if (frames.demo == demo)
            return &frames;
    return nullptr;
}
