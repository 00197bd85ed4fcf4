// COM start-up and the imaging objects: the factory, images (encoded bytes, decoded on demand)
// and RGB565 bitmaps.
#include "platform/imaging.h"

#include "platform/device_context.h"
#include "platform/files.h"
#include "platform/imaging/picture.h"
#include "platform/wide.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

const CLSID CLSID_ImagingFactory = {
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IImagingFactory = {
    0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

namespace {

// Passed to the Counted base of all three object classes here, so factories, images and bitmaps
// share one count, which ImagingLiveObjectCount reads.
std::atomic<int> g_liveObjects{0};

// COM is initialised per thread; the program has one.
thread_local int t_comInitCount = 0;
// Means something only while t_comInitCount is above zero. The first CoInitializeEx overwrites it
// without comparing, so a thread may pick another mode once its count is back to zero.
thread_local DWORD t_comMode = COINIT_MULTITHREADED;

// What the next pictures made from memory on this thread are, and what to do when one cannot be
// read, for messages; empty: unknown.
thread_local std::string t_memoryPictureName;
// An image made from a buffer copies this when it is constructed, so a later NameMemoryPictures
// does not change what that image reports.
thread_local std::string t_memoryPictureAdvice;

// `source` names the picture whole ("picture FILE", or what a picture in memory is); `advice`,
// when given, says what to do.
void ReportFailure(const std::string& source, const std::string& why,
                   const std::string& advice = {}) {
    // The escaped strings are temporaries that live until the end of the whole call, so their
    // c_str() pointers stay valid while fprintf reads them.
    std::fprintf(stderr, "quillory: %s: %s%s%s\n", EscapeControls(source).c_str(), why.c_str(),
                 advice.empty() ? "" : "; ", EscapeControls(advice).c_str());
}

// Keeps the encoded bytes and decodes them anew for each Draw or CreateBitmapFromImage, so no
// pixels are held between calls. The constructor used decides who owns the bytes; code that reads
// them goes through m_bytes in both cases.
class EncodedImage final : public Counted<IImage> {
  public:
    // From a file: the image owns a copy of the file's bytes.
    EncodedImage(std::vector<std::uint8_t> owned, std::string source)
        : Counted(g_liveObjects), m_owned(std::move(owned)), m_bytes(m_owned),
          m_source(std::move(source)) {}
    // From a buffer: the caller's bytes, read in place.
    EncodedImage(imaging::Bytes bytes, std::string source)
        : Counted(g_liveObjects), m_bytes(bytes), m_source(std::move(source)),
          m_advice(t_memoryPictureAdvice) {}

    HRESULT Draw(HDC dc, const RECT* dstRect, const RECT* srcRect) override;

    imaging::Bytes Bytes() const { return m_bytes; }
    const std::string& Source() const { return m_source; }
    const std::string& Advice() const { return m_advice; }

  private:
    std::vector<std::uint8_t> m_owned;
    // Views m_owned for a picture from a file, and the caller's buffer otherwise. It must stay
    // declared after m_owned, because members are initialised in declaration order and the file
    // constructor builds this span from the vector.
    imaging::Bytes m_bytes;
    std::string m_source; // names the picture in messages
    std::string m_advice; // what to do when it cannot be read
};

class Rgb565Bitmap final : public Counted<IBitmapImage> {
  public:
    // `pixels` must hold width * height entries in packed rows, since LockBits works out addresses
    // from m_width alone.
    Rgb565Bitmap(UINT width, UINT height, std::vector<std::uint16_t> pixels)
        : Counted(g_liveObjects), m_width(width), m_height(height), m_pixels(std::move(pixels)) {}

    // Lends a pointer straight into m_pixels, so writes through it change the bitmap at once and
    // UnlockBits has nothing to copy back. One lock may be held at a time; a second fails with
    // E_FAIL until the first is released.
    HRESULT LockBits(const RECT* rect, UINT flags, PixelFormatID format,
                     BitmapData* lockedData) override {
        if (lockedData == nullptr)
            return E_POINTER;
        RECT whole = {0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
        const RECT& r = rect ? *rect : whole;
        // Right and bottom are exclusive: on a bitmap 10 pixels wide, right = 10 passes and 11
        // fails. Empty and reversed rectangles are refused too, which keeps the unsigned Width and
        // Height below positive.
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > whole.right || r.bottom > whole.bottom)
            return E_INVALIDARG;
        // At least one of read and write must be asked for, and no other flag with them.
        if ((flags & (ImageLockModeRead | ImageLockModeWrite)) == 0 ||
            (flags & ~(ImageLockModeRead | ImageLockModeWrite)) != 0)
            return E_INVALIDARG;
        if (format != PixelFormat16bppRGB565)
            return E_NOTIMPL;
        if (m_locked)
            return E_FAIL;
        m_locked = true;
        lockedData->Width = static_cast<UINT>(r.right - r.left);
        lockedData->Height = static_cast<UINT>(r.bottom - r.top);
        // The stride is that of the whole bitmap, even for a narrower rectangle. With a width of
        // 100 it is 200 bytes, and a lock at left 10, top 2 starts at pixel 2 * 100 + 10 = 210.
        lockedData->Stride = static_cast<LONG>(m_width * 2);
        lockedData->PixelFormat = PixelFormat16bppRGB565;
        lockedData->Scan0 = m_pixels.data() + static_cast<std::size_t>(r.top) * m_width + r.left;
        // Marks the lock as this bitmap's own; UnlockBits refuses a BitmapData that carries
        // another value, so callers must leave the field alone.
        lockedData->Reserved = reinterpret_cast<std::uintptr_t>(this);
        return S_OK;
    }

    HRESULT UnlockBits(const BitmapData* lockedData) override {
        if (lockedData == nullptr)
            return E_POINTER;
        if (!m_locked || lockedData->Reserved != reinterpret_cast<std::uintptr_t>(this))
            return E_INVALIDARG;
        m_locked = false;
        return S_OK;
    }

  private:
    UINT m_width;
    UINT m_height;
    std::vector<std::uint16_t> m_pixels;
    bool m_locked = false;
};

// Decodes the picture, then scales it to fill dstRect, either directly into the canvas or through
// a temporary buffer when the rectangle crosses its edge. Cropping by srcRect is not offered. Bad
// arguments return an error silently; decoding and memory failures are also reported on stderr.
HRESULT EncodedImage::Draw(HDC dc, const RECT* dstRect, const RECT* srcRect) {
    PixelTarget target;
    if (!FindPixelTarget(dc, target) || dstRect == nullptr)
        return E_INVALIDARG;
    if (srcRect != nullptr)
        return E_NOTIMPL;
    const RECT& r = *dstRect;
    std::string why;
    // The sides are widened to 64 bits before subtracting, since extreme coordinates could
    // overflow 32. Testing their order first keeps the differences positive for the unsigned
    // casts. Once the pixel limit has passed, the plain subtractions below fit an int.
    if (r.right <= r.left || r.bottom <= r.top ||
        !imaging::CheckPictureSize(static_cast<std::uint64_t>(std::int64_t{r.right} - r.left),
                                   static_cast<std::uint64_t>(std::int64_t{r.bottom} - r.top), why))
        return E_INVALIDARG;
    const int width = r.right - r.left, height = r.bottom - r.top;
    imaging::RgbPicture picture;
    // The target size is passed as the minimum so a JPEG can be decoded reduced: one of 4000 x
    // 3000 drawn at 500 x 375 is decoded at 1/8 scale.
    if (!imaging::DecodePicture(m_bytes, width, height, picture, why)) {
        ReportFailure(m_source, why, m_advice);
        return E_FAIL;
    }
    // The target's pitch is in bytes, while the pointer arithmetic below steps in 16-bit pixels.
    const std::ptrdiff_t pitch = target.pitchBytes / 2;
    const bool inside =
        r.left >= 0 && r.top >= 0 && r.right <= target.width && r.bottom <= target.height;
    // The usual case, the whole rectangle on the canvas, is scaled straight into its rows.
    if (inside) {
        std::uint16_t* first = target.pixels + r.top * pitch + r.left;
        if (!imaging::ResampleToRgb565(picture, width, height, first, pitch)) {
            ReportFailure(m_source, "out of memory", m_advice);
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    // Partly or wholly off the canvas: scaled whole, then only what lands on the canvas copied.
    const int left = std::max<LONG>(r.left, 0), right = std::min<LONG>(r.right, target.width);
    const int top = std::max<LONG>(r.top, 0), bottom = std::min<LONG>(r.bottom, target.height);
    // Nothing visible counts as success, but decoding has already happened, so an unreadable
    // picture fails even when drawn wholly off the canvas.
    if (left >= right || top >= bottom)
        return S_OK;
    try {
        std::vector<std::uint16_t> scaled(static_cast<std::size_t>(width) * height);
        // A failed resample is thrown as bad_alloc so that it shares the handler with a failed
        // allocation of the buffer.
        if (!imaging::ResampleToRgb565(picture, width, height, scaled.data()))
            throw std::bad_alloc();
        // Canvas coordinates are turned back into buffer ones by subtracting the rectangle's
        // corner. For a rectangle from -30 to 70 on a canvas 50 wide, left is 0 and right 50, so
        // each row copies 50 pixels from buffer column 30.
        for (int y = top; y < bottom; ++y)
            std::copy_n(&scaled[static_cast<std::size_t>(y - r.top) * width + (left - r.left)],
                        right - left, target.pixels + y * pitch + left);
    } catch (const std::bad_alloc&) {
        ReportFailure(m_source, "out of memory", m_advice);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Fills `bytes` with the file, or returns an error with the reason in `why`. The resize may throw
// bad_alloc, which the caller must catch; the file is closed on that path too.
HRESULT ReadWholeFile(const WCHAR* devicePath, std::vector<std::uint8_t>& bytes, std::string& why) {
    std::string host = EscapeControls(HostPathFromDevice(devicePath).string());
    if (host.empty()) {
        why = "not an absolute device path";
        return IMAGING_E_FILE_NOT_FOUND;
    }
    // Cleared so that a value left by an earlier call cannot pass for "not found" if the open
    // fails without setting errno.
    errno = 0;
    std::string reason;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenDeviceFile(devicePath, "rb", &reason),
                                                         std::fclose);
    if (!file) {
        // Saved before the message is built, because the allocations in it may change errno.
        int error = errno;
        why = "cannot open " + host + ": " + reason;
        return error == ENOENT || error == ENOTDIR ? IMAGING_E_FILE_NOT_FOUND : E_FAIL;
    }
    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = host + " is not a regular file";
        return E_FAIL;
    }
    // Tested before the resize, so the limit also bounds the memory taken for the file.
    if (static_cast<std::uint64_t>(status.st_size) > imaging::kMaxPictureFileBytes) {
        why = host + " has " + std::to_string(status.st_size) + " bytes, too many for a picture";
        return E_OUTOFMEMORY;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    // A file that shrank since fstat gives a short read and fails. An empty one succeeds here and
    // is turned down by MakeImage as an empty picture.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        why = "cannot read " + host;
        return E_FAIL;
    }
    return S_OK;
}

// Makes images from files or buffers, and bitmaps from those images. Each creating method sets its
// out pointer to null before doing any work, so a caller finds null there after a later failure.
class ImagingFactory final : public Counted<IImagingFactory> {
  public:
    ImagingFactory() : Counted(g_liveObjects) {}

    HRESULT CreateImageFromFile(const WCHAR* devicePath, IImage** image) override {
        if (image == nullptr)
            return E_POINTER;
        *image = nullptr;
        if (devicePath == nullptr)
            return E_POINTER;
        // Used for messages only; when the path has no host equivalent, the device path itself is
        // named.
        std::filesystem::path host = HostPathFromDevice(devicePath);
        std::string source = "picture " + (host.empty() ? WideToUtf8(devicePath) : host.string());
        std::string why;
        std::vector<std::uint8_t> bytes;
        HRESULT result;
        try {
            result = ReadWholeFile(devicePath, bytes, why);
        } catch (const std::bad_alloc&) {
            why = "out of memory";
            result = E_OUTOFMEMORY;
        }
        if (FAILED(result)) {
            ReportFailure(source, why);
            return result;
        }
        return MakeImage(std::move(bytes), imaging::Bytes(), std::move(source), image);
    }

    // The bytes are not copied: the buffer must outlive the image and stay unchanged, since every
    // draw decodes from it again.
    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                  IImage** image) override {
        if (image == nullptr)
            return E_POINTER;
        *image = nullptr;
        if (buffer == nullptr)
            return E_POINTER;
        // The other disposal modes would have the image free the buffer, which it does not do.
        if (disposal != BufferDisposalFlagNone)
            return E_NOTIMPL;
        imaging::Bytes bytes(static_cast<const std::uint8_t*>(buffer), size);
        std::string source = (t_memoryPictureName.empty() ? std::string("a picture in memory")
                                                          : t_memoryPictureName) +
                             " (" + std::to_string(size) + " bytes)";
        return MakeImage({}, bytes, std::move(source), image);
    }

    HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format,
                                  InterpolationHint, IBitmapImage** bitmap) override {
        if (bitmap == nullptr)
            return E_POINTER;
        *bitmap = nullptr;
        // A null image and an IImage of another class both give null here, so both are refused as
        // invalid arguments.
        auto* encoded = dynamic_cast<EncodedImage*>(image);
        if (encoded == nullptr)
            return E_INVALIDARG;
        std::string why;
        if (!imaging::CheckPictureSize(width, height, why))
            return E_INVALIDARG;
        if (format != PixelFormat16bppRGB565)
            return E_NOTIMPL;
        imaging::RgbPicture picture;
        if (!imaging::DecodePicture(encoded->Bytes(), static_cast<int>(width),
                                    static_cast<int>(height), picture, why)) {
            ReportFailure(encoded->Source(), why, encoded->Advice());
            return E_FAIL;
        }
        try {
            // Sized in size_t to keep the product out of 32-bit arithmetic. The new bitmap takes
            // the buffer over by move, and `*bitmap` stays null if any step throws.
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
            if (!imaging::ResampleToRgb565(picture, static_cast<int>(width),
                                           static_cast<int>(height), pixels.data()))
                throw std::bad_alloc();
            *bitmap = new Rgb565Bitmap(width, height, std::move(pixels));
        } catch (const std::bad_alloc&) {
            ReportFailure(encoded->Source(), "out of memory", encoded->Advice());
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

  private:
    // The header is read now, so a file that is no picture fails here rather than later.
    static HRESULT MakeImage(std::vector<std::uint8_t> owned, imaging::Bytes borrowed,
                             std::string source, IImage** image) {
        // An empty `owned` means the bytes are borrowed. This span views `owned` before it is
        // moved from, so the header must be read ahead of constructing the image.
        imaging::Bytes bytes = owned.empty() ? borrowed : imaging::Bytes(owned);
        imaging::PictureInfo info;
        std::string why;
        if (!imaging::ReadPictureInfo(bytes, info, why)) {
            ReportFailure(source, why, owned.empty() ? t_memoryPictureAdvice : std::string());
            return E_FAIL;
        }
        try {
            *image = owned.empty() ? new EncodedImage(borrowed, std::move(source))
                                   : new EncodedImage(std::move(owned), std::move(source));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
};

} // namespace

// Both S_OK and S_FALSE add to the count and need a CoUninitialize each. Refused calls, such as
// one asking for another mode while initialised, leave it unchanged.
HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
    if (reserved != nullptr ||
        (coInit != COINIT_MULTITHREADED && coInit != COINIT_APARTMENTTHREADED))
        return E_INVALIDARG;
    if (t_comInitCount > 0 && coInit != t_comMode)
        return RPC_E_CHANGED_MODE;
    t_comMode = coInit;
    return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // Surplus calls are ignored, so the count cannot go negative and spoil the zero test in
    // CoCreateInstance.
    if (t_comInitCount > 0)
        --t_comInitCount;
}

// Creates the one class known here, for in-process use, without aggregation and through
// IImagingFactory only. CoInitializeEx must have succeeded on the same thread first.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (t_comInitCount == 0)
        return CO_E_NOTINITIALIZED;
    if (!(clsid == CLSID_ImagingFactory) || context != CLSCTX_INPROC_SERVER)
        return REGDB_E_CLASSNOTREG;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (!(iid == IID_IImagingFactory))
        return E_NOINTERFACE;
    // Uses the nothrow form so that running out of memory becomes a result code instead of an
    // exception leaving a COM call.
    IImagingFactory* factory = new (std::nothrow) ImagingFactory;
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    // The only interface offered is IImagingFactory, so that is what the caller's pointer is.
    *reinterpret_cast<IImagingFactory**>(object) = factory;
    return S_OK;
}

int ImagingLiveObjectCount() {
    return g_liveObjects.load();
}

// Affects pictures made from memory on this thread from now on, until the next call; empty strings
// bring back the general wording.
void NameMemoryPictures(const std::string& name, const std::string& advice) {
    t_memoryPictureName = name;
    t_memoryPictureAdvice = advice;
}
