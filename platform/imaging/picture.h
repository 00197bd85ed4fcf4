// Decoding pictures into 8-bit RGB and scaling them to RGB565: the work behind the imaging
// objects. Every function reads only inside the span it is given. A decoder holds no more than
// DecodeBudget(file size) bytes of picture, so a small file cannot claim a huge picture: the
// memory and time a decode takes stay within a bounded multiple of the file's own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imaging {

// Larger pictures are refused before anything is allocated for them.
inline constexpr std::uint64_t kMaxPicturePixels = 64u << 20;
// Files larger than this are not pictures anyone meant to show; refusing them bounds the read.
inline constexpr std::uint64_t kMaxPictureFileBytes = 256u << 20;

// What a decoder may hold for a file of `fileBytes` bytes: kDecodeBudgetPerByte times its size,
// and never less than kDecodeBudgetFloor (a small file of a plain picture can legitimately
// unpack that far) nor more than the largest picture allows.
inline constexpr std::uint64_t kDecodeBudgetPerByte = 48;
inline constexpr std::uint64_t kDecodeBudgetFloor = 16u << 20;
std::uint64_t DecodeBudget(std::size_t fileBytes);

// False with `why` when holding `bytes` bytes to decode a picture of width x height pixels
// from a file of fileBytes bytes goes beyond its budget.
bool CheckDecodeBudget(std::uint64_t bytes, std::uint64_t width, std::uint64_t height,
                       std::size_t fileBytes, std::string& why);

enum class PictureKind { Jpeg, Png, Bmp };

struct PictureInfo {
    PictureKind kind = PictureKind::Bmp;
    int width = 0;
    int height = 0;
};

// Top row first, 3 bytes a pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

using Bytes = std::span<const std::uint8_t>;

// The kind comes from the first bytes; the header must be whole and its size acceptable.
// On failure `why` says what is wrong.
bool ReadPictureInfo(Bytes bytes, PictureInfo& info, std::string& why);

// Decodes the whole picture. A JPEG may come out smaller than its full size (scaled in the DCT
// domain), but never smaller than minWidth x minHeight unless the picture itself is.
bool DecodePicture(Bytes bytes, int minWidth, int minHeight, RgbPicture& picture, std::string& why);

bool ReadJpegInfo(Bytes bytes, PictureInfo& info, std::string& why);
bool DecodeJpeg(Bytes bytes, int minWidth, int minHeight, RgbPicture& picture, std::string& why);
bool ReadPngInfo(Bytes bytes, PictureInfo& info, std::string& why);
// `ours`: a file this program wrote, held to the largest picture (or to `mostPixels`, when not
// 0) but not to its file's budget.
bool DecodePng(Bytes bytes, RgbPicture& picture, std::string& why, bool ours = false,
               std::uint64_t mostPixels = 0);
bool ReadBmpInfo(Bytes bytes, PictureInfo& info, std::string& why);
bool DecodeBmp(Bytes bytes, RgbPicture& picture, std::string& why);

// Scales to width x height (area averaging along an axis that shrinks, bilinear along one that
// grows) and writes RGB565 rows, red in bits 15-11, outStride pixels apart (0: packed rows).
// Time is linear in the source's and the target's pixels, memory in a few rows of the narrower
// of the two. Fails only when memory runs out.
bool ResampleToRgb565(const RgbPicture& picture, int width, int height, std::uint16_t* out,
                      std::ptrdiff_t outStride = 0);

// Shared by the decoders: a size is acceptable when both sides are positive and the pixel count
// stays within kMaxPicturePixels.
bool CheckPictureSize(std::uint64_t width, std::uint64_t height, std::string& why);

} // namespace imaging
