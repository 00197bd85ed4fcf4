// Storage cards for the cover suites: a music folder of tiny tagged tracks whose covers are
// solid colours told apart at a glance, and the pieces to build odder tracks by hand.
#pragma once

#include "support/encode_image.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace covers {

// 63 colours, each channel one of 0, 85, 170 or 255 and never all three 0; palette entry i
// stands for track i (mod 63).
test::Colour TrackColour(int track);
// The track (mod 63) whose colour is nearest to r, g, b.
int NearestTrack(int r, int g, int b);
// The same from an RGB565 value.
int NearestTrack565(std::uint16_t pixel);

// An ID3v2.3 tag with one APIC frame (front cover, empty description) and a few bytes of
// pretend audio.
test::ByteVector TrackWithCover(const test::ByteVector& picture,
                                const std::string& mime = "image/png");
// A few bytes of pretend audio and no tag at all.
test::ByteVector TrackWithoutTag();
// A tag holding only a title.
test::ByteVector TrackWithoutCover();

test::ByteVector SolidPng(test::Colour colour, int size = 8);

// The music folder the cover demos scan, inside `card`.
std::filesystem::path MusicFolder(const std::filesystem::path& card);
// Writes track files "000.mp3", "001.mp3", ... with solid covers in TrackColour(i).
void WriteColourTracks(const std::filesystem::path& card, int count);

} // namespace covers
