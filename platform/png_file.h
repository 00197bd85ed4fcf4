// 8-bit RGB PNG files, for frame captures and for reading them back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes rows top first, 3 bytes a pixel. The file appears whole or not at all: it is written
// beside its final name and renamed. On failure returns false and says why in `error`.
// Compression 1 (fast) to 9 (small, for files that are kept).
bool WritePngRgb(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgb,
                 std::string& error, int compression = 1);

// Reads any PNG as 8-bit RGB, top row first. False on failure.
bool ReadPngRgb(const std::filesystem::path& file, int& width, int& height,
                std::vector<std::uint8_t>& rgb);
