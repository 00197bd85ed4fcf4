// The ID3 tag reader: the five texts of a music file's tag and its embedded cover picture.
// ID3v2 versions 2 to 4 at the start of the file, else the ID3v1 block at its end.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Every decoded text fits in this many wide characters, terminator included.
inline constexpr int TAG_TEXT_CAPACITY = 255;
inline constexpr int GENRE_COUNT = 148;
// Frames of interest this large or larger are skipped unread. Covers of a few megabytes are
// common, and a frame takes memory only for the bytes the file holds.
inline constexpr std::uint32_t TAG_FRAME_LIMIT = 16u << 20;

// Every field can hold the longest text a frame decodes to, so nothing is ever cut to fit.
struct TrackTag {
    WCHAR Genre[TAG_TEXT_CAPACITY];
    WCHAR Comment[TAG_TEXT_CAPACITY];
    WCHAR Album[TAG_TEXT_CAPACITY];
    WCHAR Artist[TAG_TEXT_CAPACITY];
    WCHAR Title[256];
};

extern TrackTag g_trackTag;
// The cover picture's bytes as stored in the tag (a whole JPEG or PNG file), allocated with
// new[]; null with g_coverSize 0 when there is none. Whoever takes it after ReadTrackTag
// returned 3 frees it, with ReleaseCoverData or delete[].
extern BYTE* g_coverData;
extern std::int32_t g_coverSize;

// Why the last ReadTrackTag found no cover in a tag that holds one: the picture's frame is
// TAG_FRAME_LIMIT bytes or more, or the file ends inside it; with the frame's size as declared.
enum class CoverLoss { None, TooLarge, CutOff };
struct LostCover {
    CoverLoss why = CoverLoss::None;
    std::uint32_t frameSize = 0;
};
extern LostCover g_lostCover;

extern const WCHAR* const g_genreNames[GENRE_COUNT];

// -1: the file cannot be opened (texts empty, no cover); 3: a cover picture was found; 1
// otherwise. The path is a wide device path.
int ReadTrackTag(const WCHAR* path);

// The same for a file the caller has just opened for reading (nothing read from it yet); the
// file stays open. -1 only when it cannot be read.
int ReadTrackTagFile(std::FILE* file);

// The same for a whole music file held in memory: 3 or 1.
int ReadTrackTagBytes(const BYTE* bytes, std::size_t size);

// Reads the tag of the file at the device path into the five buffers, each of
// TAG_TEXT_CAPACITY characters, and a cover picture into *coverData / *coverSize (releasing one
// already there). -1 when the file cannot be opened, else 1.
int ParseTrackTag(const WCHAR* path, WCHAR* title, WCHAR* artist, WCHAR* album, WCHAR* comment,
                  WCHAR* genre, BYTE** coverData, std::int32_t* coverSize);

// Decodes `count` bytes of frame text in the frame's encoding into destination
// (TAG_TEXT_CAPACITY characters).
void DecodeTagText(const BYTE* source, WCHAR* destination, int count, int encoding);
// Decodes `count` bytes of single-byte text in the ANSI code page into destination
// (TAG_TEXT_CAPACITY characters): leading zero bytes and trailing spaces are dropped.
void DecodeNarrowText(const BYTE* source, WCHAR* destination, int count);

// Frees g_coverData and sets it empty.
void ReleaseCoverData();
