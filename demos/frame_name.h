// How a saved frame is named: "demoNN-FFFF.png", and for the K-th run of a demo on one command
// line (K > 1) "demoNN.K-FFFF.png". Capture, the gallery, validation and the references all use
// these names, so they are made in one place.
#pragma once

#include <string>

// "demoNN" or "demoNN.K": the run's part of its frames' names.
std::string RunName(int demo, int run = 1);
// "Demo07": the demo as its button, validation's lines and CI's lists name it.
std::string DemoName(int demo);
std::string FrameFileName(int demo, int frame, int run = 1);
