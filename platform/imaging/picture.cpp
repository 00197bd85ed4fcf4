/*
 * Recognises a picture by its first bytes, passes it to the JPEG, PNG or BMP reader, and sets the
 * limits on size and memory. ReadPictureInfo and DecodePicture each look at the bytes afresh and
 * keep nothing between calls, so neither depends on the other having run. Failures come back as
 * false, with the reason in `why`.
 */
#include "platform/imaging/picture.h"

#include <algorithm>
#include <cstring>

namespace imaging {

// The length is tested first, so memcmp never reads past a short span.
static bool StartsWith(Bytes bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

static bool SniffKind(Bytes bytes, PictureKind& kind, std::string& why) {
    if (bytes.empty()) {
        why = "empty picture";
        return false;
    }
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3))
        kind = PictureKind::Jpeg;
    else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8))
        kind = PictureKind::Png;
    else if (StartsWith(bytes, "BM", 2))
        kind = PictureKind::Bmp;
    else {
        why = "not a JPEG, PNG or BMP picture";
        return false;
    }
    return true;
}

// Passing also means that each side fits an int, which the callers' casts rely on: neither can
// exceed the pixel limit of 67,108,864.
bool CheckPictureSize(std::uint64_t width, std::uint64_t height, std::string& why) {
    if (width == 0 || height == 0) {
        why = "picture has no pixels";
        return false;
    }
    // Each side is at most 32 bits, so the product cannot overflow 64 bits.
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || width * height > kMaxPicturePixels) {
        why = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is larger than the limit of " + std::to_string(kMaxPicturePixels) +
              " pixels";
        return false;
    }
    return true;
}

// A file of 100,000 bytes gets the 16 MiB floor, as 48 times its size is only 4,800,000. One of
// 1,000,000 bytes gets 48,000,000, and no file gets more than 256 + 64 = 320 MiB.
std::uint64_t DecodeBudget(std::size_t fileBytes) {
    std::uint64_t budget = std::max<std::uint64_t>(kDecodeBudgetFloor,
                                                   kDecodeBudgetPerByte * std::uint64_t{fileBytes});
    // The largest picture decodes to four bytes a pixel at most.
    return std::min<std::uint64_t>(budget, kMaxPicturePixels * 4 + (64u << 20));
}

bool CheckDecodeBudget(std::uint64_t bytes, std::uint64_t width, std::uint64_t height,
                       std::size_t fileBytes, std::string& why) {
    if (bytes <= DecodeBudget(fileBytes))
        return true;
    // Megabytes are rounded up: 17,000,000 bytes are shown as 17 MB, not 16.
    why = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels would take " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
          " MB to decode, too much for a file of " + std::to_string(fileBytes) + " bytes";
    return false;
}

bool ReadPictureInfo(Bytes bytes, PictureInfo& info, std::string& why) {
    PictureKind kind;
    if (!SniffKind(bytes, kind, why))
        return false;
    switch (kind) {
    case PictureKind::Jpeg:
        return ReadJpegInfo(bytes, info, why);
    case PictureKind::Png:
        return ReadPngInfo(bytes, info, why);
    case PictureKind::Bmp:
        return ReadBmpInfo(bytes, info, why);
    }
    return false;
}

bool DecodePicture(Bytes bytes, int minWidth, int minHeight, RgbPicture& picture,
                   std::string& why) {
    PictureKind kind;
    if (!SniffKind(bytes, kind, why))
        return false;
    switch (kind) {
    case PictureKind::Jpeg:
        // Only the JPEG decoder takes the minimum size; the other two return full-size pictures.
        return DecodeJpeg(bytes, minWidth, minHeight, picture, why);
    case PictureKind::Png:
        return DecodePng(bytes, picture, why);
    case PictureKind::Bmp:
        return DecodeBmp(bytes, picture, why);
    }
    return false;
}

} // namespace imaging
