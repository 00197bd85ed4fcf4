// The cover flow: ten covers side by side in perspective, the centre one facing the viewer and
// brought forward, the others turned toward it, each standing on a faint mirror image.
#pragma once

#include "demos/demo.h"

#include <GLES/gl.h>

// The records the demo index lists.
extern const Demo g_demo30;

// Demo30: two batches of ten covers from the music folder, the centre moving one cover to the
// right every ten frames, 190 frames in all.
void OnDemo30(HWND window);

// Draws the cover quad with the bound texture at the current model-view matrix and, with
// reflect, its mirror image below, weighted by alpha. Restores the matrix and leaves depth test,
// blending, texturing and both client arrays off.
void DrawCoverQuad(int reflect, float alpha);

// The slots drawn around `centre`: those within 7 of it, from `first` up to but not including
// `end`.
void CoverFlowSlotWindow(int centre, int& first, int& end);

// Where slot `slot` stands when `centre` is the centre slot.
struct CoverFlowPlacement {
    GLfixed x;    // across, 16.16
    GLfixed z;    // toward the viewer, 16.16
    GLfloat turn; // about Y, degrees
    float alpha;  // weight of the mirror image
};
CoverFlowPlacement PlaceCoverFlowSlot(int slot, int centre);
