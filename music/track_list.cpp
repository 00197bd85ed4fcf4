#include "music/track_list.h"

#include "platform/find_files.h"
#include "platform/wide.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

TrackList* g_trackList = nullptr;
PathCompare g_sortCompare = nullptr;
void* g_sortContext = nullptr;

static constexpr int TRACK_LIST_START_CAPACITY = 30;
static constexpr int PATH_ARRAY_STEP = 128;

// --- CPathArray ---------------------------------------------------------------------------

CPathArray::~CPathArray() {
    RemoveAll();
}

int CPathArray::Add(WCHAR* string) {
    if (m_count + 1 >= m_capacity) {
        if (m_capacity > INT_MAX - PATH_ARRAY_STEP)
            return -1;
        int capacity = m_capacity + PATH_ARRAY_STEP;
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

// --- The list -----------------------------------------------------------------------------

static void FreePathBuffers(TrackEntry* entries, int from, int to) {
    for (int i = from; i < to; ++i) {
        delete[] entries[i].path;
        entries[i].path = nullptr;
    }
}

// Every slot gets its buffer when it is created, so storing a path never allocates.
static bool GivePathBuffers(TrackEntry* entries, int from, int to) {
    for (int i = from; i < to; ++i) {
        entries[i].path = new (std::nothrow) WCHAR[MAX_PATH];
        if (entries[i].path == nullptr) {
            FreePathBuffers(entries, from, i);
            return false;
        }
        entries[i].path[0] = 0;
    }
    return true;
}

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
    list->entries = new (std::nothrow) TrackEntry[TRACK_LIST_START_CAPACITY];
    if (list->entries == nullptr || !GivePathBuffers(list->entries, 0, TRACK_LIST_START_CAPACITY)) {
        delete[] list->entries;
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

static void ScanOneFolder(const TrackList* list, const WCHAR* folder, int recurse) {
    CPathArray found;
    WCHAR pattern[MAX_PATH];
    WIN32_FIND_DATAW data;

    for (int slot = 0; slot < TRACK_FILTER_SLOTS && list->filter[slot][0] != 0; ++slot) {
        if (wsprintfW(pattern, u"%s\\*.%s", folder, list->filter[slot]) < 0)
            continue;
        HANDLE search = FindFirstFileW(pattern, &data);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            WCHAR* path = new (std::nothrow) WCHAR[MAX_PATH];
            if (path == nullptr)
                continue;
            if (FormatWide(path, MAX_PATH, u"%s\\%s", folder, data.cFileName) < 0 ||
                found.Add(path) < 0)
                delete[] path;
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }

    // One ascending order across all extensions of this folder.
    found.Sort(ComparePathsNoCase, nullptr);
    while (!found.IsEmpty()) {
        WCHAR* path = found.RemoveAt(0);
        AddTrack(path);
        delete[] path;
    }

    if (recurse == 0 || wsprintfW(pattern, u"%s\\*", folder) < 0)
        return;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        WCHAR subFolder[MAX_PATH];
        if (wsprintfW(subFolder, u"%s\\%s", folder, data.cFileName) >= 0)
            ScanOneFolder(list, subFolder, recurse);
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

int ScanTrackFolder(const WCHAR* folder, int recurse) {
    if (g_trackList == nullptr || folder == nullptr)
        return -1;
    ScanOneFolder(g_trackList, folder, recurse);
    return 1;
}

static bool GrowTrackList(TrackList* list) {
    // The byte size of the new entry array must fit in 32 bits.
    if (list->capacity > INT_MAX / 2 ||
        static_cast<std::uint64_t>(list->capacity) * 2 * sizeof(TrackEntry) > UINT32_MAX)
        return false;
    int capacity = list->capacity * 2;
    TrackEntry* entries = new (std::nothrow) TrackEntry[capacity];
    if (entries == nullptr)
        return false;
    if (!GivePathBuffers(entries, list->capacity, capacity)) {
        delete[] entries;
        return false;
    }
    for (int i = 0; i < list->capacity; ++i)
        entries[i] = list->entries[i];
    delete[] list->entries;
    list->entries = entries;
    list->capacity = capacity;
    return true;
}

int AddTrack(const WCHAR* path) {
    TrackList* list = g_trackList;
    if (list == nullptr || path == nullptr)
        return -1;
    if (WideLength(path) >= static_cast<std::size_t>(MAX_PATH))
        return -1;
    EnterCriticalSection(&list->lock);
    // One slot always stays free: the list grows when storing would fill it.
    if (list->count + 1 >= list->capacity && !GrowTrackList(list)) {
        LeaveCriticalSection(&list->lock);
        return -1;
    }
    WideCopy(list->entries[list->count].path, MAX_PATH, path);
    ++list->count;
    LeaveCriticalSection(&list->lock);
    return 1;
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
        WideCopy(out, MAX_PATH, list->entries[index].path);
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
    FreePathBuffers(list->entries, 0, list->capacity);
    delete[] list->entries;
    list->entries = nullptr;
    list->count = 0;
    LeaveCriticalSection(&list->lock);
    DeleteCriticalSection(&list->lock);
    delete list;
    g_trackList = nullptr;
}
