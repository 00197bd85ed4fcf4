// Textures from 24-bit uncompressed bitmap files on the storage card: the loader that reads one
// file into RGB bytes, and the flag and scene textures made from fixed files. Failures are
// reported once, in a message box captioned "Error".
#pragma once

#include "platform/gdi.h" // BITMAPINFOHEADER, as the file stores it
#include "platform/types.h"

#include <GLES/gl.h>

// The largest width or height the loader takes.
inline constexpr LONG MAX_BITMAP_EDGE = 16384;

extern const char* const g_sceneTextureFiles[3];

// Reads the bitmap at the device path `path` into a new[] buffer of RGB bytes, rows from the
// bottom up, each row starting on a 4-byte boundary (GL's default unpack alignment), and fills
// *header from the file. Null after one message box: "Can't Find Bitmap" when the file cannot be
// opened, "Incorrect texture type" when it is not a bottom-up 24-bit uncompressed bitmap of at
// most MAX_BITMAP_EDGE a side whose pixels are all in the file, "Out of Memory" when the buffer
// cannot be had. The caller delete[]s the buffer.
unsigned char* LoadBitmapFile(const char* path, BITMAPINFOHEADER* header);

// "\SD Card\saflag.bmp" as a new texture with linear filters, left bound. FALSE, with no texture
// name generated, when the file cannot be loaded.
BOOL LoadFlagTexture(GLuint* texture);

// The three files of g_sceneTextureFiles into three new textures, the third left bound. FALSE at
// the first file that cannot be loaded: the three names stay generated, the files after it are
// not opened.
BOOL LoadSceneTextures(GLuint textures[3]);
