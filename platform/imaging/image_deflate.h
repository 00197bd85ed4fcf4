// A deflate compressor made for filtered PNG rows of 3-byte pixels: one probe of a hash of the
// next 4 bytes, the pixel to the left and the row above; greedy matches; dynamic-Huffman blocks
// with codes limited to 15 bits. On rendered frames it gives up a few percent of size for about
// twice the speed of a general-purpose compressor at its fastest levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

// Beyond this the compressor's 32-bit positions would not do; the caller uses another.
inline constexpr std::size_t kMaxDeflateRowsBytes = std::size_t{1} << 31;

// Replaces `out` with a zlib stream of `rows`, whose rows are `rowBytes` bytes apart (the row
// above is one place matches are looked for). False, with `out` empty, when the rows are beyond
// kMaxDeflateRowsBytes or memory ran out.
bool DeflateRows(std::span<const std::uint8_t> rows, std::size_t rowBytes,
                 std::vector<std::uint8_t>& out);

// The lengths of a prefix code for symbols seen `counts` times (0: unused, length 0), none over
// maxBits, and complete, as every decoder accepts: with fewer than two symbols used, the first
// unused ones make up two codes of a bit each. For 2 to 286 symbols, no more than 2^maxBits;
// lengths.size() == counts.size().
void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxBits,
                        std::span<std::uint8_t> lengths);

} // namespace imaging
