// 8-bit RGB PNG files, for frame captures and for reading them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes an 8-bit RGB PNG of width x height pixels of `channels` bytes each: 3 (RGB) or 4 (RGBA,
// the fourth byte left out). `top` is the picture's top row, and rows lie `stride` bytes apart
// (negative for a buffer whose rows start at the bottom). The file appears whole or not at all:
// it is written beside its final name and renamed, and the file beside it is removed when
// SIGINT, SIGTERM or SIGHUP ends the program meanwhile. On failure returns false and says why
// in `error`.
bool WritePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* top, std::ptrdiff_t stride, std::string& error);

// Reads any PNG as 8-bit RGB, top row first, transparency over black, within the decoding
// budget pictures have (platform/imaging/picture.h). False on failure, with the reason in `why`
// when asked.
bool ReadPngRgb(const std::filesystem::path& file, int& width, int& height,
                std::vector<std::uint8_t>& rgb, std::string* why = nullptr);
