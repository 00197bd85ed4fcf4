// 8-bit RGB PNG files, for frame captures and for reading them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes an 8-bit RGB PNG of width x height pixels of `channels` bytes each: 3 (RGB) or 4 (RGBA,
// the fourth byte left out). `top` is the picture's top row, and rows lie `stride` bytes apart
// (negative for a buffer whose rows start at the bottom). Written as platform/safe_file.h
// writes: whole or not at all, never through a link or another run's file. On failure returns
// false and says why in `error`, naming the file.
bool WritePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* top, std::ptrdiff_t stride, std::string& error);

// Where a file came from: outside, held to the decoding budget pictures have
// (platform/imaging/picture.h), so a small file cannot claim a huge picture; written by this
// program (or its own worker processes) at a size it chose, held only to the largest picture;
// or one that must be as large as a picture of ours to be of use (a reference frame), held to
// the pixels given.
enum class PngOrigin { Outside, Ours, AsLargeAs };

// Reads any PNG as 8-bit RGB, top row first, transparency over black. False on failure, with the
// reason in `why` when asked.
bool ReadPngRgb(const std::filesystem::path& file, int& width, int& height,
                std::vector<std::uint8_t>& rgb, std::string* why = nullptr,
                PngOrigin origin = PngOrigin::Outside, std::uint64_t mostPixels = 0);
