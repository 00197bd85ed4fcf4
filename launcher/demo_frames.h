// The frames worth looking at in each demo: the one the gallery shows, and the ones the
// references keep for validation. One line a demo; a demo not built yet is skipped.
#pragma once

struct DemoFrames {
    int demo;
    int gallery;    // the telling frame
    int checked[3]; // frames kept as references; -1 ends the list early
};

// The entry for demo 1-33, or null.
const DemoFrames* FindDemoFrames(int demo);
