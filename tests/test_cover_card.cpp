/*
 * Builds small tagged tracks in memory, writes them to a card folder, and turns a colour seen on
 * screen back into a track number. TrackColour and NearestTrack share one palette, so a cover
 * written by WriteColourTracks can be recognised in a captured frame.
 */
#include "test_cover_card.h"

#include "tools/id3_writer.h"

#include <cstdio>
#include <limits>

namespace covers {

static constexpr std::uint8_t kLevels[4] = {0, 85, 170, 255};
static constexpr int kColours = 63;

// Reads n, 1 to 63, as three base-4 digits, red lowest. Track 40 gives n = 41, digits 1, 2, 2, so
// (85, 170, 170). The track must not be negative.
test::Colour TrackColour(int track) {
    int n = track % kColours + 1; // never black, the demos' background
    return {kLevels[n % 4], kLevels[n / 4 % 4], kLevels[n / 16 % 4]};
}

// On a tie the lowest track wins: black is equally far from tracks 0, 3 and 15 and gives 0, so a
// match alone does not prove a cover was drawn.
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

static test::ByteVector PretendAudio() {
    test::ByteVector audio;
    for (int i = 0; i < 16; ++i)
        audio.insert(audio.end(), {0xFF, 0xFB, 0x90, 0x00});
    return audio;
}

// A version 2.3 tag of one frame, then the audio.
static test::ByteVector Track(const id3::Frame& frame) {
    test::ByteVector track = id3::BuildTag({}, {frame});
    id3::Append(track, PretendAudio());
    return track;
}

test::ByteVector TrackWithCover(const test::ByteVector& picture, const std::string& mime) {
    return Track({"APIC", id3::ApicBytes(0, mime, 3, {}, picture)});
}

test::ByteVector TrackWithoutTag() {
    return PretendAudio();
}

test::ByteVector TrackWithoutCover() {
    return Track({"TIT2", id3::TextBytes(0, id3::Raw("No picture here"))});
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

// Zero-padded names keep name order equal to track order up to 999. From track 63 on the colours
// repeat.
void WriteColourTracks(const std::filesystem::path& card, int count) {
    std::filesystem::create_directories(MusicFolder(card));
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.mp3", i);
        test::WriteFile(MusicFolder(card) / name, TrackWithCover(SolidPng(TrackColour(i))));
    }
}

} // namespace covers
