// JPEG through libjpeg-turbo, from memory. Errors come back by longjmp to the one function that
// drives the library; that function keeps nothing on its own stack that needs destroying, and
// everything it fills lives in a job record owned by its caller.
#include "platform/imaging/picture.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include <jerror.h>

namespace imaging {
namespace {

struct JpegErrors {
    jpeg_error_mgr manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegJob {
    Bytes bytes;
    int minWidth = 0;
    int minHeight = 0;
    RgbPicture* picture = nullptr; // null: the header only
    PictureInfo info;
    std::string why;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings stay quiet, except running out of data: libjpeg would fill the rest of the picture
// with grey and report success.
void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "JPEG data ends early");
        std::longjmp(errors->jump, 1);
    }
}

// Every scan of a progressive picture passes over all its blocks again, so a small file of
// many tiny scans would cost time far beyond its size. Encoders use a dozen or so.
constexpr int kMaxScans = 100;

struct JpegProgress {
    jpeg_progress_mgr manager;
};

void OnJpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "JPEG has more than %d scans",
                      kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

// Adobe's encoders store CMYK inverted; the others store it as printed.
void CmykRowToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
        }
    }
}

bool RunJpeg(JpegJob& job) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    JpegProgress progress{};
    progress.manager.progress_monitor = OnJpegProgress;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    if (setjmp(errors.jump)) {
        job.why = errors.message;
        // libjpeg has no backing store: it asked for more memory than the budget left it.
        if (errors.manager.msg_code == JERR_NO_BACKING_STORE)
            job.why = "picture of " + std::to_string(cinfo.image_width) + " x " +
                      std::to_string(cinfo.image_height) +
                      " pixels would take more memory to decode than a file of " +
                      std::to_string(job.bytes.size()) + " bytes allows";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!CheckPictureSize(cinfo.image_width, cinfo.image_height, job.why)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    job.info = {PictureKind::Jpeg, static_cast<int>(cinfo.image_width),
                static_cast<int>(cinfo.image_height)};
    if (job.picture == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The inverse DCT can produce 1/8 to 8/8 of the size directly, far cheaper than decoding
    // everything and averaging it away. Take the smallest scale that still covers the target.
    for (unsigned num = 1; num <= 8; ++num) {
        cinfo.scale_num = num;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= static_cast<JDIMENSION>(job.minWidth) &&
            cinfo.output_height >= static_cast<JDIMENSION>(job.minHeight))
            break;
    }
    // The pixels, and what libjpeg holds besides (a progressive picture keeps every
    // coefficient), stay within the budget; libjpeg fails when it would need more.
    std::uint64_t held = std::uint64_t{cinfo.output_width} * cinfo.output_height * 3;
    std::uint64_t budget = DecodeBudget(job.bytes.size());
    if (!CheckDecodeBudget(held, cinfo.image_width, cinfo.image_height, job.bytes.size(),
                           job.why)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(budget - held);
    cinfo.progress = &progress.manager;
    jpeg_start_decompress(&cinfo);

    RgbPicture& picture = *job.picture;
    JDIMENSION width = cinfo.output_width;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(cinfo.output_height);
    try {
        picture.rgb.assign(static_cast<std::size_t>(width) * cinfo.output_height * 3, 0);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&cinfo);
        job.why = "out of memory";
        return false;
    }
    // The row buffer comes from libjpeg's own pool, so a longjmp cannot leak it.
    JSAMPARRAY cmykRow = cmyk ? cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&cinfo),
                                                        JPOOL_IMAGE, width * 4, 1)
                              : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* out = picture.rgb.data() + std::size_t{cinfo.output_scanline} * width * 3;
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            CmykRowToRgb(cmykRow[0], out, width, cinfo.saw_Adobe_marker);
        } else {
            JSAMPROW row = out;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    // Every row is in; a missing end marker changes nothing shown, so the end is not read.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool ReadJpegInfo(Bytes bytes, PictureInfo& info, std::string& why) {
    JpegJob job;
    job.bytes = bytes;
    if (!RunJpeg(job)) {
        why = job.why;
        return false;
    }
    info = job.info;
    return true;
}

bool DecodeJpeg(Bytes bytes, int minWidth, int minHeight, RgbPicture& picture, std::string& why) {
    JpegJob job;
    job.bytes = bytes;
    job.minWidth = minWidth;
    job.minHeight = minHeight;
    job.picture = &picture;
    if (!RunJpeg(job)) {
        why = job.why;
        picture = {};
        return false;
    }
    return true;
}

} // namespace imaging
