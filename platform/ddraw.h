// The handset's DirectDraw, as far as the program uses it: a drawing canvas. A DirectDraw object,
// its cooperative level, the primary surface, and system-memory RGB565 surfaces whose pixels are
// one plain block, rows exactly 2 x width bytes apart, zero until something draws there. A
// surface hands out a device context that IImage::Draw draws into, and can be locked to read or
// write its pixels.
//
// What it cannot do: it has no display behind it. The primary surface exists so that a canvas can
// be had the usual way, but it has no pixels: GetDC and Lock on it answer DDERR_UNSUPPORTED.
// Other surfaces are system memory, 16-bit RGB 5-6-5 only; no blits, flips, clippers, palettes
// or colour keys. Lock flags are not looked at: a lock never waits (nothing else touches the
// surface) and is always read and write. Surfaces are never lost, so Restore has nothing to do.
#pragma once

#include "platform/types.h"
#include "platform/unknown.h"

#include <cstddef>

inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760000u | 145);
inline constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x88760000u | 430);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = static_cast<HRESULT>(0x88760000u | 533);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS =
    static_cast<HRESULT>(0x88760000u | 564);
inline constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760000u | 584);
inline constexpr HRESULT DDERR_DCALREADYCREATED = static_cast<HRESULT>(0x88760000u | 620);

inline constexpr DWORD DDSCL_NORMAL = 0;

inline constexpr DWORD DDSD_CAPS = 0x1;
inline constexpr DWORD DDSD_HEIGHT = 0x2;
inline constexpr DWORD DDSD_WIDTH = 0x4;
inline constexpr DWORD DDSD_PITCH = 0x8;
inline constexpr DWORD DDSD_LPSURFACE = 0x800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;

inline constexpr DWORD DDPF_RGB = 0x40;

inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x40;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x80;

// The handset's records, byte for byte where the program fills them in: DDSURFACEDESC is 108
// bytes with dwSize at 0, dwFlags at 4, dwHeight at 8, dwWidth at 12, lpSurface at 32,
// ddpfPixelFormat at 68 and ddsCaps at 100.
#pragma pack(push, 4)
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;  // bytes from one row to the next
    LONG lXPitch; // bytes from one pixel to the next
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    void* lpSurface; // the first pixel of the locked rectangle
    // The handset keeps its four colour keys here. There is no colour keying, and on this host
    // the pointer above is 4 bytes wider, so what is left up to the pixel format is reserved.
    BYTE reserved[28];
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
    DWORD dwSurfaceSize;
};
#pragma pack(pop)

static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(sizeof(DDSURFACEDESC) == 108);
static_assert(offsetof(DDSURFACEDESC, dwFlags) == 4);
static_assert(offsetof(DDSURFACEDESC, dwHeight) == 8);
static_assert(offsetof(DDSURFACEDESC, dwWidth) == 12);
static_assert(offsetof(DDSURFACEDESC, lpSurface) == 32);
static_assert(offsetof(DDSURFACEDESC, ddpfPixelFormat) == 68);
static_assert(offsetof(DDSURFACEDESC, ddsCaps) == 100);

class IDirectDrawSurface : public IUnknown {
  public:
    // The context draws into the surface's pixels until ReleaseDC. While it is out the surface
    // counts as locked: Lock and a second GetDC answer DDERR_SURFACEBUSY / DDERR_DCALREADYCREATED.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // rect null locks the whole surface. desc->dwSize must be sizeof(DDSURFACEDESC); it comes back
    // describing the surface, lpSurface at the rectangle's first pixel. One lock at a time.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT Restore() = 0;
};

class IDirectDraw : public IUnknown {
  public:
    // Needs a window; the only level is DDSCL_NORMAL.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Needs the cooperative level. DDSD_CAPS with DDSCAPS_PRIMARYSURFACE (one at a time), or with
    // DDSCAPS_SYSTEMMEMORY, DDSD_WIDTH and DDSD_HEIGHT (each 1 to 4096) and, when given, the
    // DDPF_RGB 16-bit pixel format with masks 0xF800, 0x07E0, 0x001F. A surface keeps its
    // DirectDraw object alive.
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                  IUnknown* outer) = 0;
};

// driver must be null (the one display driver); outer must be null.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);

// DirectDraw objects and surfaces alive now.
int DirectDrawLiveObjectCount();
