#include "toolkit/bitmap_texture.h"

#include "platform/files.h"
#include "platform/wide.h"
#include "platform/window.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

const char* const g_sceneTextureFiles[3] = {
    "\\SD Card\\zeus.bmp",
    "\\SD Card\\checker.bmp",
    "\\SD Card\\rockchecker.bmp",
};

static const char* const kFlagFile = "\\SD Card\\saflag.bmp";

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr WORD kBitmapType = 0x4D42; // "BM"
constexpr DWORD kUncompressed = 0;   // BI_RGB

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

void FillHeader(const unsigned char* p, BITMAPINFOHEADER* header) {
    auto word = [p](int at) { return static_cast<WORD>(p[at] | (p[at + 1] << 8)); };
    auto dword = [p](int at) { return static_cast<DWORD>(Le32(p + at)); };
    auto signedDword = [p](int at) { return static_cast<LONG>(Le32(p + at)); };
    header->biSize = dword(0);
    header->biWidth = signedDword(4);
    header->biHeight = signedDword(8);
    header->biPlanes = word(12);
    header->biBitCount = word(14);
    header->biCompression = dword(16);
    header->biSizeImage = dword(20);
    header->biXPelsPerMeter = signedDword(24);
    header->biYPelsPerMeter = signedDword(28);
    header->biClrUsed = dword(32);
    header->biClrImportant = dword(36);
}

void ShowError(const WCHAR* text) {
    MessageBoxW(nullptr, text, u"Error", MB_OK);
}

// GL reads a row of width x 3 bytes from every 4-byte boundary, and a file stores its rows padded
// to the same boundary, so one stride serves both.
std::uint64_t RowStride(const BITMAPINFOHEADER& header) {
    return (static_cast<std::uint64_t>(header.biWidth) * 3 + 3) & ~std::uint64_t{3};
}

// What the upload reads must be in the buffer, and what the buffer holds must be in the file: a
// header that claims more than that, or a picture of another kind, is refused. A size of 0 is
// what the format allows for uncompressed pictures, and a larger one is only ignored.
bool IsUsable(const BITMAPINFOHEADER& header, std::uint32_t pixelOffset, long fileSize) {
    if (header.biBitCount != 24 || header.biCompression != kUncompressed)
        return false;
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > MAX_BITMAP_EDGE ||
        header.biHeight > MAX_BITMAP_EDGE)
        return false;
    std::uint64_t bytes = RowStride(header) * static_cast<std::uint64_t>(header.biHeight);
    if (header.biSizeImage != 0 && header.biSizeImage < bytes)
        return false;
    return fileSize >= 0 &&
           std::uint64_t{pixelOffset} + bytes <= static_cast<std::uint64_t>(fileSize);
}

} // namespace

unsigned char* LoadBitmapFile(const char* path, BITMAPINFOHEADER* header) {
    std::u16string devicePath = Utf8ToWide(path);
    std::FILE* file = OpenDeviceFile(devicePath.c_str(), "rb");
    if (!file) {
        ShowError(u"Can't Find Bitmap");
        return nullptr;
    }
    auto refuse = [file]() -> unsigned char* {
        ShowError(u"Incorrect texture type");
        std::fclose(file);
        return nullptr;
    };

    unsigned char fileHeader[kFileHeaderBytes];
    if (std::fread(fileHeader, 1, kFileHeaderBytes, file) != kFileHeaderBytes ||
        (fileHeader[0] | (fileHeader[1] << 8)) != kBitmapType)
        return refuse();
    std::uint32_t pixelOffset = Le32(fileHeader + 10);

    unsigned char info[sizeof(BITMAPINFOHEADER)];
    if (std::fread(info, 1, sizeof info, file) != sizeof info)
        return refuse();
    FillHeader(info, header);

    long fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        fileSize = std::ftell(file);
    if (!IsUsable(*header, pixelOffset, fileSize) ||
        std::fseek(file, static_cast<long>(pixelOffset), SEEK_SET) != 0)
        return refuse();

    std::uint64_t stride = RowStride(*header);
    auto rowBytes = static_cast<std::size_t>(header->biWidth) * 3;
    auto bytes = static_cast<std::size_t>(stride * static_cast<std::uint64_t>(header->biHeight));
    auto* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels) {
        ShowError(u"Out of Memory");
        std::fclose(file);
        return nullptr;
    }
    // The file was long enough a moment ago; a read that still comes up short is refused too.
    if (std::fread(pixels, 1, bytes, file) != bytes) {
        delete[] pixels;
        return refuse();
    }
    // Blue-green-red to red-green-blue; the padding at the end of a row is not a pixel.
    for (std::size_t row = 0; row < bytes; row += static_cast<std::size_t>(stride))
        for (std::size_t i = row; i < row + rowBytes; i += 3)
            std::swap(pixels[i], pixels[i + 2]);
    std::fclose(file);
    return pixels;
}

// The filters are passed as floats, 9729.0 being GL_LINEAR.
static void UploadBitmap(const BITMAPINFOHEADER& header, const unsigned char* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, header.biWidth, header.biHeight, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
}

BOOL LoadFlagTexture(GLuint* texture) {
    BITMAPINFOHEADER header = {};
    unsigned char* pixels = LoadBitmapFile(kFlagFile, &header);
    if (!pixels)
        return FALSE;
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    UploadBitmap(header, pixels);
    delete[] pixels;
    return TRUE;
}

BOOL LoadSceneTextures(GLuint textures[3]) {
    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
        BITMAPINFOHEADER header = {};
        unsigned char* pixels = LoadBitmapFile(g_sceneTextureFiles[i], &header);
        if (!pixels)
            return FALSE;
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        UploadBitmap(header, pixels);
        delete[] pixels;
    }
    return TRUE;
}
