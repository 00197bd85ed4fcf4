// Cover pictures: the covers of consecutive tracks of the track list, decoded through the shared
// imaging factory into square RGB565 pictures, and a card for a track without one. Music draws
// nothing: the cover demos upload these pixels (demos/cover_textures.h).
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <span>
#include <vector>

// Where both cover demos look for music, with sub-folders, unless another folder is given, and
// which files count as music.
inline constexpr const WCHAR* kMusicFolder =
    u"\\SD Card\\[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";
inline constexpr const WCHAR* kMusicFilter = u"mp3;wma;ogg;flac;wav;";

// The folder the cover demos scan in place of kMusicFolder (--music): a device path without a
// trailing backslash. Null or empty goes back to kMusicFolder.
void SetMusicFolder(const WCHAR* devicePath);
const WCHAR* MusicFolder();
// A folder of the person's own was given in place of kMusicFolder.
bool MusicFolderChosen();

// The track list entry the next slot takes, one counter per demo. Both start at 0 and keep their
// value from one run of their demo to the next.
extern int g_carouselTrackIndex;
extern int g_coverFlowTrackIndex;

// Reads the covers of one batch of slots, one slot after another.
struct CoverReader {
    int size = 0;
    // Kept from slot to slot: when GetTrackPath fails the previous slot's track is read again.
    WCHAR path[MAX_PATH] = {};
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint16_t> card; // the no-cover card, drawn at its first use
};

// The cover of track `index`, scaled to size x size and packed, top row first; `index` moves on
// one (back to 0 at the end of the list with wrapAtCount). A track that yields no picture at all
// gets the no-cover card. The pixels stay valid until the reader's next call. Needs a scanned
// track list and g_imagingFactory.
std::span<const std::uint16_t> ReadNextCover(CoverReader& reader, int& index, bool wrapAtCount);

// What both music-folder demos do first: the shared imaging factory, then a track list of the
// music folder and its sub-folders. An empty list is reported on standard error, with the folder
// that was looked in; the demo still runs.
void OpenCoverSources();

// The index after `index`: one on, and back to 0 at trackCount when wrapping.
int NextCoverTrackIndex(int index, bool wrapAtCount, int trackCount);

// The stand-in for a missing cover, size x size RGB565, top row first: a dark grey card with a
// lighter vinyl disc in the middle.
void DrawNoCoverCard(std::uint16_t* pixels, int size);

// Copies size rows of size RGB565 pixels, `stride` bytes apart from `rows` on (negative for rows
// stored bottom up), into the packed buffer `packed`.
void PackCoverRows(const void* rows, long stride, int size, std::uint16_t* packed);
