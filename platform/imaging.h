// The handset's imaging service: COM start-up, an imaging factory, images opened from a file or
// from bytes in memory, and bitmaps of those images scaled to a requested size in RGB565.
//
// What it cannot do: the only class is the imaging factory, the only bitmap format is
// PixelFormat16bppRGB565, pictures are JPEG, PNG or BMP (recognised by their first bytes, never by
// their name), and IImage::Draw draws only into the device contexts of the drawing canvas
// (platform/ddraw.h), only the whole picture. Failures are reported by HRESULT; a picture that
// cannot be read also gets one line on standard error saying which and why.
#pragma once

#include "platform/types.h"
#include "platform/unknown.h"

#include <string>

inline constexpr DWORD COINIT_MULTITHREADED = 0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 2;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;

inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
inline constexpr HRESULT IMAGING_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);

extern const CLSID CLSID_ImagingFactory; // {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
extern const IID IID_IImagingFactory;    // {327ABDA7-072B-11D3-9D7B-0000F81EF32E}

using PixelFormatID = int;
inline constexpr PixelFormatID PixelFormat16bppRGB565 = 0x21006;

inline constexpr UINT ImageLockModeRead = 1;
inline constexpr UINT ImageLockModeWrite = 2;
inline constexpr UINT ImageLockModeUserInputBuf = 4;

enum InterpolationHint {
    InterpolationHintDefault = 0,
    InterpolationHintNearestNeighbor = 1,
    InterpolationHintBilinear = 2,
    InterpolationHintAveraging = 3,
    InterpolationHintBicubic = 4,
};

enum BufferDisposalFlag {
    BufferDisposalFlagNone = 0,
    BufferDisposalFlagGlobalFree = 1,
    BufferDisposalFlagCoTaskMemFree = 2,
    BufferDisposalFlagUnmapView = 3,
};

struct BitmapData {
    UINT Width;
    UINT Height;
    LONG Stride; // bytes from one row to the next
    PixelFormatID PixelFormat;
    void* Scan0; // the top row of the locked rectangle
    std::uintptr_t Reserved;
};

// An encoded picture; it is decoded when a bitmap is made from it or when it is drawn.
class IImage : public IUnknown {
  public:
    // Draws the whole picture scaled to dstRect (right > left, bottom > top) into a device
    // context that a drawing canvas handed out, scaled as CreateBitmapFromImage scales it. What
    // falls outside the context's pixels is clipped. srcRect must be null (the whole picture).
    virtual HRESULT Draw(HDC dc, const RECT* dstRect, const RECT* srcRect) = 0;
};

class IBitmapImage : public IUnknown {
  public:
    // rect null means the whole bitmap. Only ImageLockModeRead and ImageLockModeWrite, and only
    // PixelFormat16bppRGB565. One lock at a time.
    virtual HRESULT LockBits(const RECT* rect, UINT flags, PixelFormatID format,
                             BitmapData* lockedData) = 0;
    virtual HRESULT UnlockBits(const BitmapData* lockedData) = 0;
};

// Says in messages what the pictures that CreateImageFromBuffer makes on this thread from now on
// are (such as "the cover picture in FILE") and what to do when one cannot be read; empty goes
// back to "a picture in memory" and no advice.
void NameMemoryPictures(const std::string& name, const std::string& advice = {});

class IImagingFactory : public IUnknown {
  public:
    virtual HRESULT CreateImageFromFile(const WCHAR* devicePath, IImage** image) = 0;
    // The image reads the caller's bytes in place: they must stay alive and unchanged until the
    // image is released. Only BufferDisposalFlagNone.
    virtual HRESULT CreateImageFromBuffer(const void* buffer, UINT size,
                                          BufferDisposalFlag disposal, IImage** image) = 0;
    // The picture scaled to exactly width x height, rows packed (Stride = 2 * width).
    virtual HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height,
                                          PixelFormatID format, InterpolationHint hints,
                                          IBitmapImage** bitmap) = 0;
};

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
// Needs CoInitializeEx on this thread. Makes only CLSID_ImagingFactory with IID_IImagingFactory
// in CLSCTX_INPROC_SERVER; *object is null on failure.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object);

// Factories, images and bitmaps alive now: lets tests show that nothing is left behind.
int ImagingLiveObjectCount();
