// The fuzz targets' bodies: each takes any bytes and runs them through one parser in memory.
// libFuzzer drives them from fuzz_main.cpp; the ordinary suite replays their seed corpora and
// saved crash inputs through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The bytes as a whole music file: the tag reader, then the --tag report of what it found.
int TrackTag(const std::uint8_t* data, std::size_t size);

// The same bytes as a music file read by its path (a file in memory): the reader seeks, reads
// ahead and reads the ID3v1 block at the end, and must find exactly what it finds in memory.
int TrackTagFile(const std::uint8_t* data, std::size_t size);

// The first byte chooses the bitmap's size (1 to 61 pixels a side), the rest is a picture
// given to the imaging factory from memory, made into an RGB565 bitmap and read by LockBits.
// Pictures of more than 16,384 pixels that their file's size allows are passed over.
int Imaging(const std::uint8_t* data, std::size_t size);

// The bytes as a bitmap file given to the textured demos' loader (LoadBitmapFile), which opens
// it by its path: the bytes are put in a file in memory, reached by its /proc path.
int BitmapFile(const std::uint8_t* data, std::size_t size);

// The bytes as a reference frame (or a captured frame read back) through ReadPngRgb, from a file
// in memory. Pictures of more than 16,384 pixels within their budget are passed over.
int ReferenceFrame(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
