// Demo31: a Hangul word drawn by GDI into a 16-bit bitmap, uploaded as a texture straight from
// the bitmap's own bits, and twenty coloured copies of it flying along a spiral into the centre.
#pragma once

#include "demos/demo.h"

#include <GLES/gl.h>

struct TextStar {
    int r, g, b; // 0 to 255
    float dist;  // from the centre of the screen
    float angle; // degrees about the centre
};

inline constexpr int kTextStarCount = 20;
// The bitmap's edge in pixels; a row is 256 bytes.
inline constexpr int kTextStarBitmapEdge = 128;
// The word the stars carry: "eun-ha-su", the Milky Way.
inline constexpr WCHAR kTextStarWord[] = u"\uC740\uD558\uC218";

extern TextStar g_textStars[kTextStarCount];
extern float g_starZoom;
extern float g_starTilt;
// Carries over from one run to the next.
extern float g_starSpin;

// The records the demo index lists.
extern const Demo g_demo31;

void OnDemo31(HWND window);

// Draws the word in white, 20-point "Tahoma", at the top-left corner of a black top-down 5-6-5
// bitmap of 128 x 128 pixels, whose pixels *bits then points at. Delete it with DeleteObject.
HBITMAP CreateTextStarBitmap(void** bits);
