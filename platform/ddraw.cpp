/*
 * Implements the drawing canvas as reference-counted objects: a DirectDraw makes surfaces, and a
 * surface lends its pixel block out as a device context or as a lock, one at a time. The calls run
 * DirectDrawCreate, SetCooperativeLevel, CreateSurface, then pairs of GetDC and ReleaseDC or Lock
 * and Unlock. Each surface holds a reference on its DirectDraw, so its destructor can still reach
 * the owner. Creating calls null their out pointer before the other checks, so a refused caller is
 * left with null.
 */
#include "platform/ddraw.h"

#include "platform/device_context.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

std::atomic<int> g_liveObjects{0};

// At this limit a surface takes 4096 x 4096 x 2 = 33,554,432 bytes, so the size and pitch sums
// stay well inside 32 bits.
constexpr LONG kMaxSide = 4096;

class DirectDraw;

// A null m_pixels marks a surface with nothing to lend. A non-null m_dc means a context is out and
// m_locked means a lock is; GetDC and Lock each test both, so the two never hold together.
class Surface final : public Counted<IDirectDrawSurface> {
  public:
    // A primary surface has no pixels (width and height 0).
    Surface(DirectDraw* owner, DWORD caps, int width, int height,
            std::unique_ptr<std::uint16_t[]> pixels);

    HRESULT GetDC(HDC* dc) override {
        if (dc == nullptr)
            return DDERR_INVALIDPARAMS;
        *dc = nullptr;
        if (!m_pixels)
            return DDERR_UNSUPPORTED;
        if (m_dc != nullptr)
            return DDERR_DCALREADYCREATED;
        if (m_locked)
            return DDERR_SURFACEBUSY;
        m_dc = OpenDeviceContext({m_pixels.get(), m_width, m_height, Pitch()});
        *dc = m_dc;
        return DD_OK;
    }

    // Only the handle now lent out is accepted. Closing it removes it from the context table, so a
    // copy the caller kept no longer finds the pixels.
    HRESULT ReleaseDC(HDC dc) override {
        if (dc == nullptr || dc != m_dc)
            return DDERR_INVALIDPARAMS;
        CloseDeviceContext(m_dc);
        m_dc = nullptr;
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) override {
        if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
            return DDERR_INVALIDPARAMS;
        if (!m_pixels)
            return DDERR_UNSUPPORTED;
        RECT whole = {0, 0, m_width, m_height};
        const RECT& r = rect ? *rect : whole;
        // Right and bottom are exclusive: on a 240 x 320 surface {0, 0, 240, 320} passes, while an
        // empty or reversed rectangle is refused.
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > m_width || r.bottom > m_height)
            return DDERR_INVALIDPARAMS;
        if (m_locked || m_dc != nullptr)
            return DDERR_SURFACEBUSY;
        m_locked = true;
        // Describe clears the whole record, so the fields that belong to a lock are filled in
        // after it.
        Describe(*desc);
        desc->dwFlags |= DDSD_PITCH | DDSD_LPSURFACE;
        desc->lPitch = static_cast<LONG>(Pitch());
        desc->lXPitch = 2;
        // The offset counts pixels, not bytes, and relies on rows having no padding. At width 240,
        // a rectangle starting at left 10, top 2 begins at pixel 2 x 240 + 10 = 490, which is byte
        // 980.
        desc->lpSurface = m_pixels.get() + static_cast<std::size_t>(r.top) * m_width + r.left;
        return DD_OK;
    }

    HRESULT Unlock(RECT*) override {
        if (!m_locked)
            return DDERR_NOTLOCKED;
        m_locked = false;
        return DD_OK;
    }

    HRESULT Restore() override { return DD_OK; }

  protected:
    ~Surface() override;

  private:
    std::ptrdiff_t Pitch() const { return static_cast<std::ptrdiff_t>(m_width) * 2; }

    void Describe(DDSURFACEDESC& desc) const {
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwHeight = static_cast<DWORD>(m_height);
        desc.dwWidth = static_cast<DWORD>(m_width);
        desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        desc.ddsCaps.dwCaps = m_caps;
        desc.dwSurfaceSize = static_cast<DWORD>(Pitch() * m_height);
    }

    DirectDraw* m_owner;
    DWORD m_caps;
    int m_width, m_height;
    std::unique_ptr<std::uint16_t[]> m_pixels;
    HDC m_dc = nullptr;
    bool m_locked = false;
};

// Holds the two facts CreateSurface depends on: whether the cooperative level was set, which is
// never undone, and whether a primary surface is alive.
class DirectDraw final : public Counted<IDirectDraw> {
  public:
    DirectDraw() : Counted(g_liveObjects) {}

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (window == nullptr || flags != DDSCL_NORMAL)
            return DDERR_INVALIDPARAMS;
        m_cooperative = true;
        return DD_OK;
    }

    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                          IUnknown* outer) override {
        if (surface == nullptr)
            return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) ||
            (desc->dwFlags & DDSD_CAPS) == 0)
            return DDERR_INVALIDPARAMS;
        if (!m_cooperative)
            return DDERR_NOCOOPERATIVELEVELSET;
        const DWORD caps = desc->ddsCaps.dwCaps;
        if (caps == DDSCAPS_PRIMARYSURFACE) {
            // The primary surface takes no size or format from the caller; giving any of them is
            // an error.
            if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0)
                return DDERR_INVALIDPARAMS;
            if (m_primary)
                return DDERR_PRIMARYSURFACEALREADYEXISTS;
            *surface = new (std::nothrow) Surface(this, caps, 0, 0, nullptr);
            if (*surface == nullptr)
                return DDERR_OUTOFMEMORY;
            // Set only once the surface exists, so a failed allocation does not block a later try.
            m_primary = true;
            return DD_OK;
        }
        if (caps != DDSCAPS_SYSTEMMEMORY)
            return DDERR_UNSUPPORTED;
        const DWORD sizes = DDSD_WIDTH | DDSD_HEIGHT;
        if ((desc->dwFlags & sizes) != sizes || desc->dwWidth == 0 || desc->dwHeight == 0 ||
            desc->dwWidth > kMaxSide || desc->dwHeight > kMaxSide)
            return DDERR_INVALIDPARAMS;
        // The format may be left out. When given it must match RGB565 exactly, as the pixel block
        // has no other layout.
        if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0) {
            const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
            if (f.dwSize != sizeof(DDPIXELFORMAT) || f.dwFlags != DDPF_RGB ||
                f.dwRGBBitCount != 16 || f.dwRBitMask != 0xF800 || f.dwGBitMask != 0x07E0 ||
                f.dwBBitMask != 0x001F || f.dwRGBAlphaBitMask != 0)
                return DDERR_INVALIDPIXELFORMAT;
        }
        const int width = static_cast<int>(desc->dwWidth);
        const int height = static_cast<int>(desc->dwHeight);
        // Zeroed, so a canvas read before anything is drawn reads black, not leftovers.
        std::unique_ptr<std::uint16_t[]> pixels(
            new (std::nothrow) std::uint16_t[static_cast<std::size_t>(width) * height]());
        if (!pixels)
            return DDERR_OUTOFMEMORY;
        *surface = new (std::nothrow) Surface(this, caps, width, height, std::move(pixels));
        // If the surface itself cannot be allocated, the local pointer still owns the pixels and
        // frees them on return.
        return *surface ? DD_OK : DDERR_OUTOFMEMORY;
    }

    // Called from the primary surface's destructor, after which CreateSurface can make another.
    void PrimaryReleased() { m_primary = false; }

  private:
    bool m_cooperative = false;
    bool m_primary = false;
};

Surface::Surface(DirectDraw* owner, DWORD caps, int width, int height,
                 std::unique_ptr<std::uint16_t[]> pixels)
    : Counted(g_liveObjects), m_owner(owner), m_caps(caps), m_width(width), m_height(height),
      m_pixels(std::move(pixels)) {
    // Paired with the Release at the end of the destructor.
    m_owner->AddRef();
}

Surface::~Surface() {
    // A context still out would point at freed pixels: it is closed with the surface.
    if (m_dc != nullptr)
        CloseDeviceContext(m_dc);
    if (m_caps == DDSCAPS_PRIMARYSURFACE)
        m_owner->PrimaryReleased();
    // Must come last: this may be the final reference, and the owner would be gone before
    // PrimaryReleased could clear its flag.
    m_owner->Release();
}

} // namespace

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) {
    if (directDraw == nullptr)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (driver != nullptr)
        return DDERR_INVALIDPARAMS;
    *directDraw = new (std::nothrow) DirectDraw;
    return *directDraw ? DD_OK : DDERR_OUTOFMEMORY;
}

int DirectDrawLiveObjectCount() {
    return g_liveObjects.load();
}
