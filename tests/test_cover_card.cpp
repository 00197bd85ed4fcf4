#include "test_cover_card.h"

#include <cstdio>
#include <limits>

namespace covers {

static constexpr std::uint8_t kLevels[4] = {0, 85, 170, 255};
static constexpr int kColours = 63;

test::Colour TrackColour(int track) {
    int n = track % kColours + 1; // never black, the demos' background
    return {kLevels[n % 4], kLevels[n / 4 % 4], kLevels[n / 16 % 4]};
}

int NearestTrack(int r, int g, int b) {
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < kColours; ++i) {
        test::Colour c = TrackColour(i);
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int NearestTrack565(std::uint16_t pixel) {
    return NearestTrack((pixel >> 11) * 255 / 31, (pixel >> 5 & 63) * 255 / 63,
                        (pixel & 31) * 255 / 31);
}

static void Append(test::ByteVector& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

static void AppendBigEndian(test::ByteVector& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

static test::ByteVector PretendAudio() {
    test::ByteVector audio;
    for (int i = 0; i < 16; ++i)
        audio.insert(audio.end(), {0xFF, 0xFB, 0x90, 0x00});
    return audio;
}

static test::ByteVector Frame(const std::string& id, const test::ByteVector& data) {
    test::ByteVector frame;
    Append(frame, id);
    AppendBigEndian(frame, static_cast<std::uint32_t>(data.size()));
    frame.insert(frame.end(), {0, 0});
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

static test::ByteVector Tag(const test::ByteVector& frames) {
    test::ByteVector tag;
    Append(tag, "ID3");
    tag.insert(tag.end(), {3, 0, 0});
    auto size = static_cast<std::uint32_t>(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
    tag.insert(tag.end(), frames.begin(), frames.end());
    test::ByteVector audio = PretendAudio();
    tag.insert(tag.end(), audio.begin(), audio.end());
    return tag;
}

test::ByteVector TrackWithCover(const test::ByteVector& picture, const std::string& mime) {
    test::ByteVector data{0};
    Append(data, mime);
    data.insert(data.end(), {0, 3, 0}); // terminator, front cover, empty description
    data.insert(data.end(), picture.begin(), picture.end());
    return Tag(Frame("APIC", data));
}

test::ByteVector TrackWithoutTag() {
    return PretendAudio();
}

test::ByteVector TrackWithoutCover() {
    test::ByteVector data{0};
    Append(data, "No picture here");
    return Tag(Frame("TIT2", data));
}

test::ByteVector SolidPng(test::Colour colour, int size) {
    test::RgbaPicture picture;
    picture.width = picture.height = size;
    for (int i = 0; i < size * size; ++i)
        picture.rgba.insert(picture.rgba.end(), {colour.r, colour.g, colour.b, 255});
    return test::EncodePng(picture);
}

std::filesystem::path MusicFolder(const std::filesystem::path& card) {
    return card / "[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";
}

void WriteColourTracks(const std::filesystem::path& card, int count) {
    std::filesystem::create_directories(MusicFolder(card));
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.mp3", i);
        test::WriteFile(MusicFolder(card) / name, TrackWithCover(SolidPng(TrackColour(i))));
    }
}

} // namespace covers
