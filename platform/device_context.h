// Internal to platform/. Device contexts over blocks of RGB565 pixels: the drawing canvas hands
// them out (GetDC) and IImage::Draw draws through them. They are GDI's device contexts, kept with
// the others (platform/gdi/): a handle that is not open (never was, or closed since) is refused,
// never followed, and is not reused.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

struct PixelTarget {
    std::uint16_t* pixels = nullptr; // the top row
    int width = 0;
    int height = 0;
    std::ptrdiff_t pitchBytes = 0; // from one row to the next
};

HDC OpenDeviceContext(const PixelTarget& target);
void CloseDeviceContext(HDC dc);
// False when dc is not open.
bool FindPixelTarget(HDC dc, PixelTarget& target);
