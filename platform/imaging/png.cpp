// PNG through libpng, from memory: every colour type and bit depth, interlaced or not, with
// transparency composited over black. Errors come back by longjmp to the one function that
// drives the library; what it fills lives in a job record owned by its caller.
#include "platform/imaging/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

namespace imaging {
namespace {

// Once every row is read, the zlib stream should only have its end left: a few bytes of
// end-of-block codes and the checksum. Image data running on for more than this is refused.
constexpr std::size_t kImageDataTailBytes = 64;
// What an encoder may add to the rows' size when it cannot compress them, beyond a quarter.
constexpr std::uint64_t kImageDataSlackBytes = 4096;
constexpr const char* kRunsOn = "PNG image data runs on past the picture's rows";

struct PngJob {
    Bytes bytes;
    std::size_t offset = 0;
    RgbPicture* picture = nullptr; // null: the header only
    PictureInfo info;
    std::vector<png_bytep> rows;
    bool readingRows = false;
    bool interlaced = false;
    bool tailChecked = false; // what follows the last row was found short enough
    bool ours = false;        // written by this program: no budget by the file's size
    std::uint64_t mostPixels = 0;
    std::string why;
    char message[256] = {}; // filled inside libpng's callbacks, which must not allocate
};

std::uint32_t BigEndian32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The bytes of image data (IDAT chunk contents) at or after `offset`, as the chunks' lengths lay
// them out.
std::uint64_t ImageDataFrom(Bytes bytes, std::size_t offset) {
    std::uint64_t left = 0;
    bool seen = false;
    for (std::size_t at = 8; at < bytes.size() && bytes.size() - at >= 8;) {
        std::uint64_t length = BigEndian32(bytes.data() + at);
        bool imageData = std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
        if (seen && !imageData)
            break;
        std::uint64_t start = at + 8, end = start + length;
        if (imageData) {
            seen = true;
            if (end > offset)
                left += end - std::max<std::uint64_t>(start, offset);
        }
        if (end + 4 > bytes.size())
            break;
        at = static_cast<std::size_t>(end + 4);
    }
    return left;
}

// The bytes the rows inflate to, a filter byte each, pass by pass when interlaced.
std::uint64_t RowDataBytes(png_structp png, png_infop info) {
    std::uint64_t width = png_get_image_width(png, info);
    std::uint64_t height = png_get_image_height(png, info);
    std::uint64_t bits = std::uint64_t{png_get_bit_depth(png, info)} * png_get_channels(png, info);
    auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        return columns == 0 ? 0 : count * (1 + (columns * bits + 7) / 8);
    };
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
        return rows(width, height);
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    return total;
}

// True once libpng has every row: it reads on only to finish the zlib stream.
bool PastLastRow(png_structp png, const PngJob& job) {
    if (!job.readingRows)
        return false;
    return job.interlaced ? png_get_current_pass_number(png) >= 7
                          : png_get_current_row_number(png) >= job.rows.size();
}

void ReadPngData(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // libpng inflates whatever image data follows the last row, only to throw it away: a small
    // file can hold gigabytes of it. Only the stream's end may follow (read, and its checksums
    // checked); a stream that goes on for more is refused before it is read.
    if (!job->tailChecked && PastLastRow(png, *job)) {
        if (ImageDataFrom(job->bytes, job->offset) > kImageDataTailBytes)
            png_error(png, kRunsOn);
        job->tailChecked = true;
    }
    if (length > job->bytes.size() - job->offset)
        png_error(png, "PNG data ends early");
    std::memcpy(out, job->bytes.data() + job->offset, length);
    job->offset += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool RunPng(PngJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, ReadPngData);
    // Compressed text and profiles unpack within the same budget as the pixels.
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(std::min<std::uint64_t>(
                                      DecodeBudget(job.bytes.size()), 64u << 20)));
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!CheckPictureSize(width, height, job.why)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    job.info = {PictureKind::Png, static_cast<int>(width), static_cast<int>(height)};
    if (job.picture == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // Decoded as RGBA, with a pointer a row.
    std::uint64_t held =
        std::uint64_t{width} * height * 4 + std::uint64_t{height} * sizeof(png_bytep);
    if (job.mostPixels != 0 && std::uint64_t{width} * height > job.mostPixels) {
        job.why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, more than the " + std::to_string(job.mostPixels) + " it may have";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!job.ours && !CheckDecodeBudget(held, width, height, job.bytes.size(), job.why)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The cheap half of the check on image data: no encoder stores the rows in much more than
    // their own size, so more image data than that is refused before any of it is inflated.
    std::uint64_t rowBytes = RowDataBytes(png, info);
    if (ImageDataFrom(job.bytes, 0) > rowBytes + rowBytes / 4 + kImageDataSlackBytes)
        png_error(png, kRunsOn);

    // Whatever the file holds becomes 8-bit RGBA: palettes and low bit depths expanded, tRNS
    // turned into alpha, 16 bits scaled down, grey copied into all three channels.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4)
        png_error(png, "unexpected PNG row layout");

    RgbPicture& picture = *job.picture;
    std::size_t pixels = std::size_t{width} * height;
    bool allocated = true;
    try {
        picture.rgb.assign(pixels * 4, 0);
        job.rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = picture.rgb.data() + std::size_t{y} * width * 4;
    job.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    job.readingRows = true;
    png_read_image(png, job.rows.data());
    // Chunks after the pixels change nothing shown, so the end of the file is not read.
    png_destroy_read_struct(&png, &info, nullptr);

    // Over black, in place: each RGB triple lands at or before the RGBA quad it comes from.
    std::uint8_t* data = picture.rgb.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned alpha = data[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            data[i * 3 + c] = static_cast<std::uint8_t>((data[i * 4 + c] * alpha + 127) / 255);
    }
    picture.rgb.resize(pixels * 3);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return true;
}

} // namespace

bool ReadPngInfo(Bytes bytes, PictureInfo& info, std::string& why) {
    PngJob job;
    job.bytes = bytes;
    if (!RunPng(job)) {
        why = job.why.empty() ? job.message : job.why;
        return false;
    }
    info = job.info;
    return true;
}

bool DecodePng(Bytes bytes, RgbPicture& picture, std::string& why, bool ours,
               std::uint64_t mostPixels) {
    PngJob job;
    job.bytes = bytes;
    job.ours = ours;
    job.mostPixels = mostPixels;
    job.picture = &picture;
    if (!RunPng(job)) {
        why = job.why.empty() ? job.message : job.why;
        picture = {};
        return false;
    }
    return true;
}

} // namespace imaging
