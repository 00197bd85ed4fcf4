// One batch of cover textures as the cover demos load it: ten tracks whose tags carry
// 1000 x 1000 JPEG covers, each read, decoded, scaled to N x N and uploaded to a texture, on an
// off-screen GL context. Reports milliseconds per cover and the share of that spent in
// CreateBitmapFromImage, where the picture is decoded and scaled; the rest is reading the tag,
// the upload and the bookkeeping.
#include "demos/cover_textures.h"
#include "micro_bench.h"
#include "music/track_list.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/temp_folder.h"
#include "support/encode_image.h"
#include "toolkit/image_decode.h"
#include "tools/id3_writer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCoverEdge = 1000;

// A photograph-like picture: gradients, rings and per-pixel grain, different for every track.
test::ByteVector CoverJpeg(int track) {
    test::RgbaPicture picture{kCoverEdge, kCoverEdge,
                              test::ByteVector(std::size_t{kCoverEdge} * kCoverEdge * 4)};
    unsigned noise = 12345u + static_cast<unsigned>(track);
    const double cx = 300.0 + 40 * track, cy = 700.0 - 30 * track;
    for (int y = 0; y < kCoverEdge; ++y)
        for (int x = 0; x < kCoverEdge; ++x) {
            noise = noise * 1103515245u + 12345u;
            int grain = static_cast<int>((noise >> 16) % 6) - 3;
            double ring = std::sin(std::hypot(x - cx, y - cy) / (15.0 + track));
            std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * kCoverEdge + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kCoverEdge + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>(128 + 100 * ring) + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(y * 255 / kCoverEdge + grain, 0, 255));
            p[3] = 255;
        }
    return test::EncodeJpeg(picture, {80});
}

// An ID3v2.3 tag with the cover as a front-cover APIC frame, and a little pretend audio.
test::ByteVector Track(const test::ByteVector& jpeg) {
    test::ByteVector file =
        id3::BuildTag({}, {{"APIC", id3::ApicBytes(0, "image/jpeg", 3, {}, jpeg)}});
    file.insert(file.end(), 256, 0xFF);
    return file;
}

// The storage card with the ten tracks, made once and removed at exit.
struct Card {
    TempFolder scratch;
    std::filesystem::path folder = scratch.path();
    std::size_t coverBytes = 0;
    Card() {
        std::filesystem::path music = HostPathFromDevice(kMusicFolder).filename();
        std::filesystem::create_directories(folder / music);
        for (int track = 0; track < COVER_SLOT_COUNT; ++track) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.mp3", track);
            test::ByteVector jpeg = CoverJpeg(track);
            coverBytes += jpeg.size();
            test::WriteFile(folder / music / name, Track(jpeg));
        }
    }
};

// The real factory, with the time spent in CreateBitmapFromImage added up.
class TimedFactory : public IImagingFactory {
  public:
    explicit TimedFactory(IImagingFactory* real) : real_(real) {}
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 1; }
    HRESULT CreateImageFromFile(const WCHAR* path, IImage** image) override {
        return real_->CreateImageFromFile(path, image);
    }
    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                  IImage** image) override {
        return real_->CreateImageFromBuffer(buffer, size, disposal, image);
    }
    HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format,
                                  InterpolationHint hints, IBitmapImage** bitmap) override {
        Clock::time_point start = Clock::now();
        HRESULT result = real_->CreateBitmapFromImage(image, width, height, format, hints, bitmap);
        decoding += Clock::now() - start;
        if (SUCCEEDED(result))
            ++bitmaps;
        return result;
    }
    Clock::duration decoding{};
    long bitmaps = 0;

  private:
    IImagingFactory* real_;
};

// A current GL ES 1 context on a small off-screen surface.
bool MakeOffscreenContext() {
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return false;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context);
}

void TimeCoverTextures(bench::Sample& sample, int size) {
    static Card card;
    static const bool haveContext = MakeOffscreenContext();
    if (!haveContext) {
        sample.Fail("no off-screen GL context");
        return;
    }
    SetStorageCardFolder(card.folder);
    CreateSharedImagingFactory();
    CreateTrackList();
    SetTrackFilter(kMusicFilter);
    ScanTrackFolder(kMusicFolder, 1);
    if (GetTrackCount() != COVER_SLOT_COUNT || g_imagingFactory == nullptr) {
        sample.Fail("the tracks or the imaging factory are missing");
        return;
    }
    IImagingFactory* real = g_imagingFactory;
    TimedFactory timed(real);
    g_imagingFactory = &timed;
    GLuint textures[COVER_SLOT_COUNT];
    glGenTextures(COVER_SLOT_COUNT, textures);

    Clock::duration loading{};
    while (sample.Next()) {
        Clock::time_point start = Clock::now();
        int index = 0;
        LoadCoverTextures(textures, size, index, true);
        glFinish();
        loading += Clock::now() - start;
    }

    const double covers = static_cast<double>(sample.operations) * COVER_SLOT_COUNT;
    // A cover the tag reader skips (a frame of 200 KiB or more) would be timed as a stand-in.
    if (timed.bitmaps != sample.operations * COVER_SLOT_COUNT)
        sample.Fail("not every cover was decoded");
    sample.Label(std::to_string(card.coverBytes / COVER_SLOT_COUNT / 1024) + " KiB JPEGs");
    sample.Figure("ms_per_cover",
                  std::chrono::duration<double, std::milli>(loading).count() / covers);
    sample.Figure("decode_ms_per_cover",
                  std::chrono::duration<double, std::milli>(timed.decoding).count() / covers);
    sample.Figure("decode_share", std::chrono::duration<double>(timed.decoding).count() /
                                      std::chrono::duration<double>(loading).count());
    glDeleteTextures(COVER_SLOT_COUNT, textures);
    g_imagingFactory = real;
    DestroyTrackList();
}

} // namespace

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    for (int size : {128, 256})
        bench::RunMicro(run, "LoadCoverTextures/size:" + std::to_string(size),
                        [size](bench::Sample& sample) { TimeCoverTextures(sample, size); });
    return run.failed ? 1 : 0;
}
