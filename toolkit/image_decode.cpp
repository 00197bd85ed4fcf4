/*
 * Turns a picture file into RGB565 pixels through a COM imaging factory that the whole process
 * shares. CreateSharedImagingFactory has to succeed first, because DecodeImageToRGB565 returns -1
 * while the factory slot is null. A decode goes from file to image, then to a bitmap of the
 * requested size, then to locked pixels that are copied out. Both slots are plain globals used
 * without a lock.
 */
#include "toolkit/image_decode.h"

#include <cstring>

IImagingFactory* g_imagingFactory = nullptr;
IImage* g_decodedImage = nullptr;

HRESULT CreateSharedImagingFactory() {
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(result))
        return result;
    IImagingFactory* factory = nullptr;
    result = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IImagingFactory, reinterpret_cast<void**>(&factory));
    // When creation failed, factory is still null, so the slot ends up empty and later decodes
    // return -1.
    if (g_imagingFactory != nullptr)
        g_imagingFactory->Release();
    g_imagingFactory = factory;
    return result;
}

void ReleaseDecodedImage() {
    if (g_decodedImage != nullptr)
        g_decodedImage->Release();
    g_decodedImage = nullptr;
}

int DecodeImageToRGB565(const WCHAR* path, void* pixels, int width, int height) {
    if (g_imagingFactory == nullptr)
        return -1;
    if (FAILED(g_imagingFactory->CreateImageFromFile(path, &g_decodedImage))) {
        ReleaseDecodedImage();
        return -1;
    }
    IBitmapImage* bitmap = nullptr;
    // The size test runs first, so a negative value never reaches the casts to UINT.
    if (width <= 0 || height <= 0 ||
        FAILED(g_imagingFactory->CreateBitmapFromImage(
            g_decodedImage, static_cast<UINT>(width), static_cast<UINT>(height),
            PixelFormat16bppRGB565, InterpolationHintDefault, &bitmap))) {
        ReleaseDecodedImage();
        return -1;
    }
    RECT whole = {0, 0, width, height};
    BitmapData locked = {};
    if (FAILED(bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked))) {
        bitmap->Release();
        ReleaseDecodedImage();
        return -1;
    }
    std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
    auto* out = static_cast<unsigned char*>(pixels);
    const auto* in = static_cast<const unsigned char*>(locked.Scan0);
    // At width 3 rowBytes is 6; a stride of 8 takes the row loop, which skips the 2 padding bytes.
    if (locked.Stride == static_cast<LONG>(rowBytes)) {
        std::memcpy(out, in, rowBytes * static_cast<std::size_t>(height));
    } else {
        // Rows that are not packed are packed here, so any width comes out right.
        for (int y = 0; y < height; ++y)
            std::memcpy(out + y * rowBytes, in + static_cast<std::ptrdiff_t>(y) * locked.Stride,
                        rowBytes);
    }
    bitmap->UnlockBits(&locked);
    bitmap->Release();
    ReleaseDecodedImage();
    return 1;
}
