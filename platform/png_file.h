// 8-bit RGB PNG files, for frame captures and for reading them back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes rows top first, 3 bytes a pixel. The file appears whole or not at all: it is written
// beside its final name and renamed, and the file beside it is removed when SIGINT, SIGTERM or
// SIGHUP ends the program meanwhile. On failure returns false and says why in `error`.
bool WritePngRgb(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgb,
                 std::string& error);

// Reads any PNG as 8-bit RGB, top row first. False on failure.
bool ReadPngRgb(const std::filesystem::path& file, int& width, int& height,
                std::vector<std::uint8_t>& rgb);
