#include "music/track_list.h"

#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

TrackList* g_trackList = nullptr;
PathCompare g_sortCompare = nullptr;
void* g_sortContext = nullptr;

static constexpr int TRACK_LIST_START_CAPACITY = 30;
static constexpr int PATH_ARRAY_FIRST_CAPACITY = 128;
static constexpr std::size_t TEXT_BLOCK_CHARACTERS = 32768;

// --- CPathArray ---------------------------------------------------------------------------

CPathArray::~CPathArray() {
    RemoveAll();
}

int CPathArray::Add(WCHAR* string) {
    if (m_count + 1 >= m_capacity) {
        if (m_capacity > INT_MAX / 2)
            return -1;
        int capacity = m_capacity == 0 ? PATH_ARRAY_FIRST_CAPACITY : m_capacity * 2;
        WCHAR** items = new (std::nothrow) WCHAR*[capacity];
        if (items == nullptr)
            return -1;
        for (int i = 0; i < m_count; ++i)
            items[i] = m_items[i];
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_count] = string;
    return m_count++;
}

WCHAR* CPathArray::RemoveAt(int index) {
    if (index < 0 || index >= m_count)
        return nullptr;
    WCHAR* item = m_items[index];
    for (int i = index; i + 1 < m_count; ++i)
        m_items[i] = m_items[i + 1];
    if (--m_count == 0)
        RemoveAll();
    return item;
}

static int CompareItems(const void* a, const void* b) {
    return g_sortCompare(*static_cast<WCHAR* const*>(a), *static_cast<WCHAR* const*>(b));
}

bool CPathArray::Sort(PathCompare compare, void* context) {
    if (m_count == 0 || compare == nullptr)
        return false;
    g_sortCompare = compare;
    g_sortContext = context;
    std::qsort(m_items, static_cast<std::size_t>(m_count), sizeof(WCHAR*), CompareItems);
    g_sortCompare = nullptr;
    g_sortContext = nullptr;
    return true;
}

void CPathArray::RemoveAll() {
    delete[] m_items;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

int ComparePathsNoCase(const WCHAR* a, const WCHAR* b) {
    return _wcsicmp(a, b);
}

// --- The list's text ----------------------------------------------------------------------

// A copy of `length` characters and a terminator in the list's text; null when memory is short.
static const WCHAR* KeepText(TrackList* list, const WCHAR* text, std::size_t length) {
    TrackTextBlock* block = list->text;
    if (block == nullptr || block->size - block->used < length + 1) {
        std::size_t size = length + 1 > TEXT_BLOCK_CHARACTERS ? length + 1 : TEXT_BLOCK_CHARACTERS;
        void* memory = std::malloc(offsetof(TrackTextBlock, text) + size * sizeof(WCHAR));
        if (memory == nullptr)
            return nullptr;
        block = static_cast<TrackTextBlock*>(memory);
        block->next = list->text;
        block->used = 0;
        block->size = size;
        list->text = block;
    }
    WCHAR* copy = block->text + block->used;
    std::memcpy(copy, text, length * sizeof(WCHAR));
    copy[length] = 0;
    block->used += length + 1;
    return copy;
}

static void FreeText(TrackList* list) {
    while (list->text != nullptr) {
        TrackTextBlock* next = list->text->next;
        std::free(list->text);
        list->text = next;
    }
}

// --- The list -----------------------------------------------------------------------------

int CreateTrackList() {
    if (g_trackList != nullptr)
        return -1;
    TrackList* list = new (std::nothrow) TrackList{};
    if (list == nullptr)
        return -1;
    InitializeCriticalSection(&list->lock);
    EnterCriticalSection(&list->lock);
    list->capacity = TRACK_LIST_START_CAPACITY;
    list->count = 0;
    list->entries =
        static_cast<TrackEntry*>(std::malloc(TRACK_LIST_START_CAPACITY * sizeof(TrackEntry)));
    if (list->entries == nullptr) {
        LeaveCriticalSection(&list->lock);
        DeleteCriticalSection(&list->lock);
        delete list;
        return -1;
    }
    list->filter[0][0] = 0;
    g_trackList = list;
    LeaveCriticalSection(&list->lock);
    return 1;
}

void SetTrackFilter(const WCHAR* text) {
    TrackList* list = g_trackList;
    if (list == nullptr || text == nullptr)
        return;
    int slot = 0;
    const WCHAR* start = text;
    int length = 0;
    for (const WCHAR* p = text; *p != 0 && slot < TRACK_FILTER_SLOTS; ++p) {
        // The first character of an entry never ends it, so only a ';' that opens the whole
        // text makes an empty entry.
        if (*p != u';' || (p == start && p != text)) {
            ++length;
            continue;
        }
        if (length < TRACK_FILTER_LENGTH) {
            for (int i = 0; i < length; ++i)
                list->filter[slot][i] = start[i];
            list->filter[slot][length] = 0;
            ++slot;
        }
        start = p + 1;
        length = 0;
    }
    if (slot < TRACK_FILTER_SLOTS)
        list->filter[slot][0] = 0;
}

static bool GrowTrackList(TrackList* list) {
    // The byte size of the new entry array must fit in 32 bits.
    if (list->capacity > INT_MAX / 2 ||
        static_cast<std::uint64_t>(list->capacity) * 2 * sizeof(TrackEntry) > UINT32_MAX)
        return false;
    int capacity = list->capacity * 2;
    // Entries are plain pointers, so the array may move as a block: a large one is extended
    // where it lies rather than copied.
    void* entries =
        std::realloc(list->entries, static_cast<std::size_t>(capacity) * sizeof(TrackEntry));
    if (entries == nullptr)
        return false;
    list->entries = static_cast<TrackEntry*>(entries);
    list->capacity = capacity;
    return true;
}

// Stores a path given as its folder's part (kept already, or null to keep it now) and its name
// (kept already). Caller holds the lock.
static int StoreTrack(TrackList* list, const WCHAR* folder, const WCHAR* name) {
    // One slot always stays free: the list grows when storing would fill it.
    if (list->count + 1 >= list->capacity && !GrowTrackList(list))
        return -1;
    list->entries[list->count] = {folder, name};
    ++list->count;
    return 1;
}

int AddTrack(const WCHAR* path) {
    TrackList* list = g_trackList;
    if (list == nullptr || path == nullptr)
        return -1;
    std::size_t length = WideLength(path);
    if (length >= static_cast<std::size_t>(MAX_PATH))
        return -1;
    std::size_t nameAt = length;
    while (nameAt > 0 && path[nameAt - 1] != u'\\')
        --nameAt;
    EnterCriticalSection(&list->lock);
    // The previous path's folder part serves again when it is the same.
    const WCHAR* folder = nullptr;
    if (list->count > 0) {
        const WCHAR* last = list->entries[list->count - 1].folder;
        if (WideLength(last) == nameAt && std::memcmp(last, path, nameAt * sizeof(WCHAR)) == 0)
            folder = last;
    }
    if (folder == nullptr)
        folder = KeepText(list, path, nameAt);
    const WCHAR* name =
        folder != nullptr ? KeepText(list, path + nameAt, length - nameAt) : nullptr;
    int result = name != nullptr ? StoreTrack(list, folder, name) : -1;
    LeaveCriticalSection(&list->lock);
    return result;
}

// --- Scanning -----------------------------------------------------------------------------

namespace {

// What one scan met besides the tracks it stored.
struct ScanLog {
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited;
    int longPaths = 0;   // files or folders whose path would reach MAX_PATH characters
    int linkedAgain = 0; // folders reached again through a link, not scanned twice
    int notStored = 0;   // paths the list could not take (memory short)
    int unreadable = 0;  // folders that could not be opened: no permission, or gone meanwhile
    const TrackSink* sink = nullptr; // takes each folder's tracks, which the list then forgets
};

bool Visit(ScanLog& log, const FOLDER_ID& id) {
    return log.visited.insert({id.volume, id.index}).second;
}

// A file of the folder being scanned that matched some extension: its name, kept in the list's
// text, and the filter slots it matched.
struct FoundFile {
    WCHAR* name;
    unsigned slots;
};

void ScanOneFolder(TrackList* list, std::u16string& folder, int recurse, ScanLog& log);

// The folder's tracks go to the sink, and the list is emptied for the next folder; its newest
// text block stays for reuse.
void HandOver(TrackList* list, const TrackSink& sink) {
    EnterCriticalSection(&list->lock);
    if (list->count > 0)
        sink(list->entries, list->count);
    list->count = 0;
    if (TrackTextBlock* kept = list->text) {
        list->text = kept->next;
        FreeText(list);
        kept->next = nullptr;
        kept->used = 0;
        list->text = kept;
    }
    LeaveCriticalSection(&list->lock);
}

void ScanSubFolders(TrackList* list, std::u16string& folder, const std::u16string& names,
                    int recurse, ScanLog& log) {
    std::size_t folderLength = folder.size();
    for (std::size_t at = 0; at < names.size();) {
        std::size_t length = std::char_traits<char16_t>::length(names.data() + at);
        folder.resize(folderLength);
        folder += u'\\';
        folder.append(names, at, length);
        ScanOneFolder(list, folder, recurse, log);
        at += length + 1;
    }
    folder.resize(folderLength);
}

void ScanOneFolder(TrackList* list, std::u16string& folder, int recurse, ScanLog& log) {
    FOLDER_ID id;
    if (!GetFolderId(folder.c_str(), &id))
        return;
    if (!Visit(log, id)) {
        ++log.linkedAgain;
        return;
    }
    // "folder\*" must fit a path buffer, as every path found in it will have to.
    if (folder.size() + 2 > static_cast<std::size_t>(MAX_PATH - 1)) {
        ++log.longPaths;
        return;
    }
    int filters = 0;
    while (filters < TRACK_FILTER_SLOTS && list->filter[filters][0] != 0)
        ++filters;
    WCHAR patterns[TRACK_FILTER_SLOTS][TRACK_FILTER_LENGTH + 2];
    std::u16string_view patternViews[TRACK_FILTER_SLOTS];
    for (int slot = 0; slot < filters; ++slot)
        patternViews[slot] = std::u16string_view(
            patterns[slot],
            static_cast<std::size_t>(
                FormatWide(patterns[slot], TRACK_FILTER_LENGTH + 2, u"*.%s", list->filter[slot])));

    // One pass over the folder: the files that match some extension, and the sub-folders.
    std::u16string pattern = folder + u"\\*";
    std::vector<FoundFile> files;
    std::u16string subFolders; // names, each with its terminator
    const WCHAR* folderPart = nullptr;
    WIN32_FIND_DATAW data;
    // The list is held while this folder's names are kept and its paths stored.
    EnterCriticalSection(&list->lock);
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::size_t nameLength = WideLength(data.cFileName);
            bool fits = folder.size() + 1 + nameLength < static_cast<std::size_t>(MAX_PATH);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (recurse == 0)
                    continue;
                if (!fits) {
                    ++log.longPaths;
                    continue;
                }
                subFolders.append(data.cFileName, nameLength + 1);
                continue;
            }
            unsigned slots = 0;
            std::u16string_view name(data.cFileName, nameLength);
            for (int slot = 0; slot < filters; ++slot)
                if (MatchesFindPattern(name, patternViews[slot]))
                    slots |= 1u << slot;
            if (slots == 0)
                continue;
            if (!fits) {
                ++log.longPaths;
                continue;
            }
            if (folderPart == nullptr) {
                std::u16string part = folder + u'\\';
                folderPart = KeepText(list, part.c_str(), part.size());
            }
            const WCHAR* kept =
                folderPart != nullptr ? KeepText(list, data.cFileName, nameLength) : nullptr;
            if (kept == nullptr)
                ++log.notStored;
            else
                files.push_back({const_cast<WCHAR*>(kept), slots});
        } while (FindNextFileW(search, &data));
        FindClose(search);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        // Nothing in it matched is no loss; a folder that cannot be opened is.
        ++log.unreadable;
    }

    // Each extension's matches in turn, then one ascending order by name across them all: the
    // folder part is the same for every path here, so the names alone decide.
    CPathArray found;
    for (int slot = 0; slot < filters; ++slot)
        for (const FoundFile& file : files)
            if ((file.slots & (1u << slot)) != 0 && found.Add(file.name) < 0)
                ++log.notStored;
    found.Sort(ComparePathsNoCase, nullptr);
    for (int i = 0; i < found.m_count; ++i)
        if (StoreTrack(list, folderPart, found.m_items[i]) != 1)
            ++log.notStored;
    LeaveCriticalSection(&list->lock);
    found.RemoveAll();
    files = {};
    if (log.sink != nullptr)
        HandOver(list, *log.sink);

    ScanSubFolders(list, folder, subFolders, recurse, log);
}

void Count(std::string& text, int count, const char* one, const char* many) {
    if (count == 0)
        return;
    text += text.empty() ? "" : ", ";
    text += std::to_string(count) + " " + (count == 1 ? one : many);
}

// One line on standard error when anything was left out.
void ReportLeftOut(const WCHAR* folder, const ScanLog& log) {
    FIND_LEFT_OUT names = TakeFindLeftOut();
    std::string text;
    Count(text, names.backslash, "name holding a backslash", "names holding a backslash");
    Count(text, names.longName, "name of 260 characters or more",
          "names of 260 characters or more");
    Count(text, log.longPaths, "path of 260 characters or more", "paths of 260 characters or more");
    Count(text, names.notFileOrFolder, "entry that is neither a file nor a folder",
          "entries that are neither files nor folders");
    Count(text, log.notStored, "path the list had no memory for",
          "paths the list had no memory for");
    Count(text, log.unreadable, "folder that cannot be read", "folders that cannot be read");
    Count(text, log.linkedAgain, "link leading back to a folder already scanned or above it",
          "links leading back to folders already scanned or above them");
    if (!text.empty())
        std::fprintf(stderr, "quillory: track list of %s: left out %s\n",
                     EscapeControls(HostPathFromDevice(folder).string()).c_str(), text.c_str());
}

} // namespace

static int Scan(const WCHAR* folder, int recurse, const TrackSink* sink) {
    TrackList* list = g_trackList;
    if (list == nullptr || folder == nullptr)
        return -1;
    TakeFindLeftOut();
    ScanLog log;
    log.sink = sink;
    // A link up to a folder above the scanned one would lead out of it, and back in.
    for (const FOLDER_ID& above : GetFolderIdsAbove(folder))
        Visit(log, above);
    std::u16string path(folder);
    ScanOneFolder(list, path, recurse, log);
    ReportLeftOut(folder, log);
    return 1;
}

int ScanTrackFolder(const WCHAR* folder, int recurse) {
    return Scan(folder, recurse, nullptr);
}

int ScanTrackFolderInto(const WCHAR* folder, int recurse, const TrackSink& sink) {
    if (GetTrackCount() != 0)
        return -1;
    return Scan(folder, recurse, &sink);
}

int GetTrackCount() {
    TrackList* list = g_trackList;
    if (list == nullptr)
        return 0;
    EnterCriticalSection(&list->lock);
    int count = list->count;
    LeaveCriticalSection(&list->lock);
    return count;
}

int GetTrackPath(int index, WCHAR* out) {
    TrackList* list = g_trackList;
    if (list == nullptr || out == nullptr)
        return -1;
    EnterCriticalSection(&list->lock);
    int result = -1;
    if (index >= 0 && index < list->count) {
        // Stored paths are shorter than MAX_PATH, so both parts fit.
        const TrackEntry& entry = list->entries[index];
        std::size_t folderLength = WideLength(entry.folder);
        std::memcpy(out, entry.folder, folderLength * sizeof(WCHAR));
        WideCopy(out + folderLength, MAX_PATH - folderLength, entry.name);
        result = 1;
    }
    LeaveCriticalSection(&list->lock);
    return result;
}

void DestroyTrackList() {
    TrackList* list = g_trackList;
    if (list == nullptr)
        return;
    EnterCriticalSection(&list->lock);
    std::free(list->entries);
    list->entries = nullptr;
    FreeText(list);
    list->count = 0;
    LeaveCriticalSection(&list->lock);
    DeleteCriticalSection(&list->lock);
    delete list;
    g_trackList = nullptr;
}
