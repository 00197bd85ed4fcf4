// GDI drawing into a memory bitmap: device contexts, DIB sections and text. Fonts are found
// through fontconfig and drawn by FreeType, anti-aliased and blended in the text colour over the
// bitmap's own pixels. The fonts themselves are made with CFont (platform/window.h).
//
// What it cannot do: bitmaps are 16-bit 5-6-5 DIB sections only (BI_BITFIELDS with the masks
// 0xF800, 0x07E0, 0x001F), without a file-mapping section; only bitmaps and fonts can be
// selected; a device context of the screen or of a window measures but cannot be drawn on
// (ExtTextOutW returns FALSE there); text is laid out left to right from the top-left corner of
// its cell (the default alignment), without kerning; a context with no font selected draws no
// text.
#pragma once

#include "platform/types.h"

using COLORREF = DWORD;
using HFONT = HGDIOBJ;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: top-down, row 0 first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

// With BI_BITFIELDS the three colour masks follow the header as DWORDs (red, green, blue), so
// the block the caller passes is 52 bytes long.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The screen's device context for a null window; a window's otherwise. Release with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// A zeroed (black) bitmap the caller can write through *bits. Null, with *bits null and a line
// on standard error, for a layout this system does not offer or a size that cannot be right.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// Returns the object of the same kind that was selected before; null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an unknown handle and for an object still selected into a device context.
BOOL DeleteObject(HGDIOBJ object);

COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);

// Draws count UTF-16 units of text with its cell's top-left corner at (x, y). spacing, when
// given, holds the advance of each unit in pixels.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT count, const int* spacing);

// The glyph index of each of count UTF-16 units in the face that draws it; a character no face
// has gives 0, or 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS. Returns count, or 0xFFFFFFFF
// (GDI_ERROR).
DWORD GetGlyphIndicesW(HDC dc, const WCHAR* text, int count, WORD* indices, DWORD flags);

// Forgets the font configuration and the opened faces; the next font made looks them up afresh,
// as the first after start-up does. Fonts made before keep what they hold.
void ReleaseFontCache();
