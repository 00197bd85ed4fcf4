#include "music/cover_pictures.h"

#include "music/track_list.h"
#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/wide.h"
#include "toolkit/image_decode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int g_carouselTrackIndex = 0;
int g_coverFlowTrackIndex = 0;

// Empty means no folder was chosen, and kMusicFolder applies.
static std::u16string g_musicFolder;

void SetMusicFolder(const WCHAR* devicePath) {
    g_musicFolder = devicePath ? devicePath : u"";
}

// The pointer may refer to g_musicFolder's own buffer, so it must not be kept across a
// SetMusicFolder call.
const WCHAR* MusicFolder() {
    return g_musicFolder.empty() ? kMusicFolder : g_musicFolder.c_str();
}

bool MusicFolderChosen() {
    return !g_musicFolder.empty();
}

int NextCoverTrackIndex(int index, bool wrapAtCount, int trackCount) {
    ++index;
    // With 12 tracks, index 11 moves to 12 and wraps to 0. An empty list gives 0 each time;
    // without wrapping the index runs on past the end.
    if (wrapAtCount && index >= trackCount)
        index = 0;
    return index;
}

// ---- the no-cover card ----------------------------------------------------------------------

// Greys as RGB565.
static constexpr std::uint16_t kCardGrey = 0x3186;   // (48, 48, 48)
// Red and blue hold 5 bits and green 6, so an even grey needs twice the value in green: 12, 24, 12
// here, times 8, 4 and 8, is 96 each.
static constexpr std::uint16_t kDiscGrey = 0x630C;   // (96, 96, 96)
static constexpr std::uint16_t kGrooveGrey = 0x528A; // (80, 80, 80)
static constexpr std::uint16_t kLabelGrey = 0x9CD3;  // (152, 152, 152)

// Radii as fractions of the card's edge.
static constexpr float kDiscRadius = 0.42f;
static constexpr float kLabelRadius = 0.15f;
static constexpr float kHoleRadius = 0.025f;
static constexpr float kGrooveRadii[] = {0.22f, 0.29f, 0.36f};
static constexpr float kGrooveHalfWidth = 0.006f;

// Tests run from the centre outwards, so the hole must come before the label that surrounds it. A
// radius of 0.29 hits a groove; 0.25 is 0.03 from the nearest one and stays plain disc.
static std::uint16_t NoCoverColour(float radius) {
    if (radius < kHoleRadius)
        return kCardGrey;
    if (radius < kLabelRadius)
        return kLabelGrey;
    if (radius >= kDiscRadius)
        return kCardGrey;
    for (float groove : kGrooveRadii)
        if (std::fabs(radius - groove) < kGrooveHalfWidth)
            return kGrooveGrey;
    return kDiscGrey;
}

void DrawNoCoverCard(std::uint16_t* pixels, int size) {
    const float centre = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half samples the pixel's centre, which keeps the disc symmetric: at size 4, x =
            // 0 gives -0.375 and x = 3 gives 0.375.
            float dx = (static_cast<float>(x) + 0.5f - centre) / static_cast<float>(size);
            float dy = (static_cast<float>(y) + 0.5f - centre) / static_cast<float>(size);
            pixels[y * size + x] = NoCoverColour(std::sqrt(dx * dx + dy * dy));
        }
    }
}

// ---- one slot -------------------------------------------------------------------------------

void PackCoverRows(const void* rows, long stride, int size, std::uint16_t* packed) {
    const auto* row = static_cast<const unsigned char*>(rows);
    // Only the pixels are copied, not the padding: at size 3 with a stride of 8, each row gives 6
    // bytes and drops 2.
    const std::size_t rowBytes = static_cast<std::size_t>(size) * sizeof(std::uint16_t);
    for (int y = 0; y < size; ++y, row += stride)
        std::memcpy(packed + static_cast<std::size_t>(y) * size, row, rowBytes);
}

static std::string LostCoverReason(const LostCover& lost) {
    std::string frame = "its tag frame of " + std::to_string(lost.frameSize) + " bytes";
    if (lost.why == CoverLoss::CutOff)
        return "the file ends inside " + frame;
    return frame + " is larger than the " + std::to_string(TAG_FRAME_LIMIT - 1) +
           " bytes the tag reader takes";
}

std::span<const std::uint16_t> ReadNextCover(CoverReader& reader, int& index, bool wrapAtCount) {
    const int size = reader.size;
    const std::size_t count = static_cast<std::size_t>(size) * size;
    GetTrackPath(index, reader.path);
    index = NextCoverTrackIndex(index, wrapAtCount, GetTrackCount());
    ReadTrackTag(reader.path);
    // A cover that cannot be shown is said with the track it is in; the slot shows the card.
    std::filesystem::path track = HostPathFromDevice(reader.path);
    std::string name =
        "the cover picture in " + (track.empty() ? WideToUtf8(reader.path) : track.string());
    const char* advice =
        "the track is shown with a blank card; replace the picture in its tag to see it";
    if (g_coverSize == 0 && g_lostCover.why != CoverLoss::None)
        std::fprintf(stderr, "quillory: %s: %s; %s\n", EscapeControls(name).c_str(),
                     LostCoverReason(g_lostCover).c_str(), advice);
    NameMemoryPictures(name, advice);
    // Without a factory (its creation is not checked) there is nothing to decode with.
    if (g_coverSize > 0 && g_coverData != nullptr && g_imagingFactory != nullptr)
        g_imagingFactory->CreateImageFromBuffer(g_coverData, static_cast<UINT>(g_coverSize),
                                                BufferDisposalFlagNone, &g_decodedImage);
    NameMemoryPictures({});

    IBitmapImage* bitmap = nullptr;
    if (g_decodedImage != nullptr &&
        FAILED(g_imagingFactory->CreateBitmapFromImage(
            g_decodedImage, static_cast<UINT>(size), static_cast<UINT>(size),
            PixelFormat16bppRGB565, InterpolationHintDefault, &bitmap)))
        bitmap = nullptr;
    RECT whole = {0, 0, size, size};
    BitmapData locked = {};
    std::span<const std::uint16_t> cover;
    if (bitmap != nullptr &&
        SUCCEEDED(bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &locked))) {
        reader.pixels.resize(count);
        PackCoverRows(locked.Scan0, locked.Stride, size, reader.pixels.data());
        bitmap->UnlockBits(&locked);
        cover = reader.pixels;
    } else {
        // No track, no tag, no cover or an undecodable one: the slot still gets a picture.
        if (reader.card.size() != count) {
            reader.card.resize(count);
            DrawNoCoverCard(reader.card.data(), size);
        }
        cover = reader.card;
    }
    if (bitmap != nullptr)
        bitmap->Release();
    // The image reads the cover bytes in place, so it goes first.
    ReleaseDecodedImage();
    ReleaseCoverData();
    return cover;
}

void OpenCoverSources() {
    CreateSharedImagingFactory();
    CreateTrackList();
    SetTrackFilter(kMusicFilter);
    ScanTrackFolder(MusicFolder(), 1);
    if (GetTrackCount() == 0)
        std::fprintf(
            stderr,
            "quillory: no music files (mp3, wma, ogg, flac, wav) in %s or its sub-folders; "
            "the covers stay blank. Give a folder of music with --music DIR\n",
            EscapeControls(HostPathFromDevice(MusicFolder()).string()).c_str());
}
