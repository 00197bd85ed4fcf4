// The fuzz targets' bodies: each takes any bytes and runs them through one parser in memory.
// libFuzzer drives them from fuzz_main.cpp; the ordinary suite replays their seed corpora and
// saved crash inputs through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The bytes as a whole music file: the tag reader, then the --tag report of what it found.
int TrackTag(const std::uint8_t* data, std::size_t size);

// The first byte chooses the bitmap's size (1 to 256 pixels a side), the rest is a picture
// given to the imaging factory from memory, made into an RGB565 bitmap and read by LockBits.
// Pictures of more than 65,536 pixels that their file's size allows are passed over.
int Imaging(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
