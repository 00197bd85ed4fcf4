// The process-wide list of music files the cover-art demos take their pictures from: created,
// filtered by extension, filled by scanning a folder tree, read by index, destroyed.
// Results: 1 for success, -1 for failure.
#pragma once

#include "platform/system.h"
#include "platform/types.h"

#include <cstddef>
#include <functional>

inline constexpr int TRACK_FILTER_SLOTS = 10;
inline constexpr int TRACK_FILTER_LENGTH = 10; // nine characters and the terminator

// A path is its folder's part, up to and including the last backslash, followed by its name.
// Both are kept in the list's own text blocks, exactly as long as they are, and the paths of
// one folder share its part: a large list holds little more than its names.
struct TrackEntry {
    const WCHAR* folder;
    const WCHAR* name;
};

// Text blocks, filled one after another and freed with the list.
struct TrackTextBlock {
    TrackTextBlock* next;
    std::size_t used;
    std::size_t size;
    WCHAR text[1]; // `size` characters
};

struct TrackList {
    int count;
    int capacity;
    CRITICAL_SECTION lock;
    TrackEntry* entries; // malloc'd, so that growth can extend it in place
    TrackTextBlock* text;
    // Extensions without the dot; the first empty slot ends the filter.
    WCHAR filter[TRACK_FILTER_SLOTS][TRACK_FILTER_LENGTH];
};

extern TrackList* g_trackList;

using PathCompare = int (*)(const WCHAR* a, const WCHAR* b);

// The names found in one folder while it is scanned. It owns its pointer array, not the
// strings: whoever takes a string with RemoveAt frees it. The array doubles as it grows.
class CPathArray {
  public:
    CPathArray() = default;
    virtual ~CPathArray();
    CPathArray(const CPathArray&) = delete;
    CPathArray& operator=(const CPathArray&) = delete;

    // The new item's index, or -1 when the array cannot grow (the string is not taken).
    int Add(WCHAR* string);
    WCHAR* RemoveAt(int index);
    bool IsEmpty() const { return m_count <= 0; }
    bool Sort(PathCompare compare, void* context);
    void RemoveAll();

    WCHAR** m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// Parked here for the length of one Sort: qsort's comparator has no room for them.
extern PathCompare g_sortCompare;
extern void* g_sortContext;

int ComparePathsNoCase(const WCHAR* a, const WCHAR* b);

int CreateTrackList();
// "mp3;wma;" style: every entry ends with ';'. Entries beyond the tenth are ignored, and an
// entry longer than nine characters is left out.
void SetTrackFilter(const WCHAR* text);
// folder: a device path without a trailing backslash. Each folder is scanned once, however many
// links lead to it. Paths that would not fit MAX_PATH are left out of the list, as are entries
// the enumeration cannot name; one line on standard error says how many were left out and why.
int ScanTrackFolder(const WCHAR* folder, int recurse);
// Each folder's tracks, in list order, as soon as the folder is scanned; they share one folder
// part.
using TrackSink = std::function<void(const TrackEntry* entries, int count)>;
// Scans as ScanTrackFolder does, but hands each folder's tracks to `sink` and then forgets them,
// so that the list holds at most one folder's tracks however large the tree. -1 when no list
// exists, folder is null or the list is not empty.
int ScanTrackFolderInto(const WCHAR* folder, int recurse, const TrackSink& sink);
// Refuses (-1) a path of MAX_PATH characters or more rather than store a cut one.
int AddTrack(const WCHAR* path);
int GetTrackCount();
int GetTrackPath(int index, WCHAR* out);
void DestroyTrackList();
