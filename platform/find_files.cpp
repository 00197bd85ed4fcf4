// Enumeration over POSIX directories. Callers list one folder several times in a row, once per
// pattern, so a folder is read from the host once into a listing (names converted, names that
// cannot be reported already left out) that serves the following patterns while the folder's
// own status says it is unchanged. A few listings of bounded size are kept; a folder too large
// for one is held only up to that size and the rest is read from its directory stream.
#include "platform/find_files.h"

#include "platform/files.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD ERROR_INVALID_HANDLE = 6;

constexpr std::size_t kKeptListings = 4;
constexpr std::size_t kListingBytes = 1 << 20;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Listing {
    struct Entry {
        std::uint32_t at; // into names
        std::uint16_t length;
        unsigned char type; // d_type
    };
    // Each name followed by its terminator.
    std::u16string names;
    std::vector<Entry> entries;

    std::size_t Bytes() const {
        return names.size() * sizeof(char16_t) + entries.size() * sizeof(Entry);
    }
    std::u16string_view Name(const Entry& entry) const {
        return std::u16string_view(names).substr(entry.at, entry.length);
    }
};

// What tells one state of a folder from another. Time stamps are compared to the nanosecond.
struct FolderState {
    dev_t device;
    ino_t inode;
    timespec modified;
    timespec changed;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const FolderState& a, const FolderState& b) {
    return a.device == b.device && a.inode == b.inode && SameTime(a.modified, b.modified) &&
           SameTime(a.changed, b.changed);
}

FolderState StateOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

// A change made within the same tick of the file system's clock as the last one leaves the
// time stamps as they were, so a listing read that soon after a change cannot be checked later
// and is not kept. Stamps without a fraction come from a file system that keeps whole seconds
// (or two).
bool SettledAt(const FolderState& state) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec& latest = state.changed.tv_sec > state.modified.tv_sec ||
                                     (state.changed.tv_sec == state.modified.tv_sec &&
                                      state.changed.tv_nsec > state.modified.tv_nsec)
                                 ? state.changed
                                 : state.modified;
    bool wholeSeconds = state.modified.tv_nsec == 0 && state.changed.tv_nsec == 0;
    std::int64_t needed = wholeSeconds ? 2'000'000'000 : 100'000'000;
    std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - latest.tv_sec) * 1'000'000'000 +
                       (now.tv_nsec - latest.tv_nsec);
    return age >= needed;
}

struct KeptListing {
    FolderState state;
    std::shared_ptr<const Listing> listing;
};

std::mutex g_keptLock;
std::vector<KeptListing> g_kept; // most recently used first

std::shared_ptr<const Listing> KeptListingOf(const FolderState& state) {
    std::lock_guard<std::mutex> hold(g_keptLock);
    for (std::size_t i = 0; i < g_kept.size(); ++i) {
        if (!SameState(g_kept[i].state, state))
            continue;
        KeptListing found = std::move(g_kept[i]);
        g_kept.erase(g_kept.begin() + static_cast<std::ptrdiff_t>(i));
        g_kept.insert(g_kept.begin(), found);
        return found.listing;
    }
    return nullptr;
}

void KeepListing(const FolderState& state, std::shared_ptr<const Listing> listing) {
    std::lock_guard<std::mutex> hold(g_keptLock);
    // An older listing of the same folder can never match again.
    for (std::size_t i = 0; i < g_kept.size(); ++i) {
        if (g_kept[i].state.device == state.device && g_kept[i].state.inode == state.inode) {
            g_kept.erase(g_kept.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (g_kept.size() >= kKeptListings)
        g_kept.pop_back();
    g_kept.insert(g_kept.begin(), {state, std::move(listing)});
}

// Appends the stream's next entry that can be reported faithfully: false at its end.
bool ReadEntry(DIR* dir, Listing& listing) {
    while (const dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        std::size_t at = listing.names.size();
        bool ascii = true;
        for (char c : name)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            listing.names.append(name.begin(), name.end());
        } else {
            // Only a name that converts back to the same bytes names the file.
            std::u16string wide = Utf8ToWide(name);
            if (WideToUtf8(wide) != name)
                continue;
            listing.names += wide;
        }
        std::size_t length = listing.names.size() - at;
        if (length > MAX_PATH - 1 ||
            std::u16string_view(listing.names).substr(at).find(u'\\') != std::u16string::npos) {
            listing.names.resize(at);
            continue;
        }
        listing.names += u'\0';
        listing.entries.push_back(
            {static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(length), entry->d_type});
        return true;
    }
    return false;
}

struct FolderId {
    dev_t device;
    ino_t inode;
};

struct Search {
    fs::path folder;
    std::shared_ptr<const Listing> listing;
    std::size_t next = 0;
    // The part of a folder too large to hold, read one entry at a time into `single`.
    DirStream rest;
    Listing single;
    std::u16string pattern;
    // For "*.ext" with an ASCII extension: ".ext" in lower case, which decides the match alone.
    std::u16string asciiTail;
    bool matchesAll = false;
    // The enumerated folder and every folder above it, as the host resolves them; gathered
    // when the first folder entry needs them.
    std::vector<FolderId> onPath;
    bool onPathKnown = false;
};

bool SameNoCase(WCHAR a, WCHAR b) {
    const WCHAR x[2] = {a, 0};
    const WCHAR y[2] = {b, 0};
    return _wcsicmp(x, y) == 0;
}

// '*' matches any run of characters, '?' any one. Only the latest '*' needs to be retried: an
// earlier one can absorb nothing a later one could not.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    constexpr std::size_t none = std::u16string_view::npos;
    std::size_t n = 0, p = 0, starP = none, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || SameNoCase(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != none) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

std::u16string AsciiTail(std::u16string_view pattern) {
    std::u16string tail;
    if (pattern.size() < 2 || pattern[0] != u'*')
        return tail;
    for (WCHAR c : pattern.substr(1)) {
        if (c == u'*' || c == u'?' || c >= 0x80)
            return {};
        tail += static_cast<WCHAR>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return tail;
}

// Case folding maps ASCII only to ASCII and other characters never to ASCII.
bool EndsWithAsciiNoCase(std::u16string_view name, std::u16string_view tail) {
    if (name.size() < tail.size())
        return false;
    name.remove_prefix(name.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        WCHAR c = name[i];
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != tail[i])
            return false;
    }
    return true;
}

bool Matches(const Search& search, std::u16string_view name) {
    if (search.matchesAll)
        return true;
    if (!search.asciiTail.empty())
        return EndsWithAsciiNoCase(name, search.asciiTail);
    return MatchesPattern(name, search.pattern);
}

std::vector<FolderId> FoldersOnPath(const fs::path& folder) {
    std::vector<FolderId> ids;
    std::error_code error;
    fs::path p = fs::absolute(folder, error);
    for (;;) {
        struct stat info;
        if (stat(p.c_str(), &info) == 0)
            ids.push_back({info.st_dev, info.st_ino});
        fs::path parent = p.parent_path();
        if (parent == p || parent.empty())
            break;
        p = std::move(parent);
    }
    return ids;
}

// The attributes to report for an entry, or false when it is not to be reported. Only what
// the entry does not say itself is asked of the host, and at the time of asking: where a link
// leads can change without its folder changing.
bool Classify(Search& search, std::u16string_view name, unsigned char type, DWORD* attributes) {
    if (type == DT_REG) {
        *attributes = FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    // Folders are examined even when the entry says what they are: a bind mount can lead back
    // onto the path as surely as a link can.
    struct stat info;
    if (stat((search.folder / WideToUtf8(name)).c_str(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        *attributes = FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return false;
    if (!search.onPathKnown) {
        search.onPath = FoldersOnPath(search.folder);
        search.onPathKnown = true;
    }
    for (const FolderId& id : search.onPath)
        if (id.device == info.st_dev && id.inode == info.st_ino)
            return false;
    *attributes = FILE_ATTRIBUTE_DIRECTORY;
    return true;
}

bool NextMatch(Search& search, WIN32_FIND_DATAW* data) {
    for (;;) {
        const Listing* from = search.listing.get();
        const Listing::Entry* entry = nullptr;
        if (search.next < from->entries.size()) {
            entry = &from->entries[search.next++];
        } else if (search.rest) {
            search.single.names.clear();
            search.single.entries.clear();
            if (!ReadEntry(search.rest.get(), search.single)) {
                search.rest.reset();
                return false;
            }
            from = &search.single;
            entry = &search.single.entries[0];
        } else {
            return false;
        }
        std::u16string_view name = from->Name(*entry);
        if (!Matches(search, name))
            continue;
        DWORD attributes = 0;
        if (!Classify(search, name, entry->type, &attributes))
            continue;
        data->dwFileAttributes = attributes;
        WideCopy(data->cFileName, MAX_PATH, from->names.data() + entry->at);
        return true;
    }
}

// The folder's listing, kept or read now; false when the folder cannot be read.
bool OpenListing(Search& search) {
    struct stat info;
    if (stat(search.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    search.listing = KeptListingOf(StateOf(info));
    if (search.listing)
        return true;
    DirStream dir(opendir(search.folder.c_str()));
    if (!dir)
        return false;
    // The state of the folder actually opened, taken before its first entry is read: a change
    // made while reading then shows as a later state.
    bool known = fstat(dirfd(dir.get()), &info) == 0;
    auto listing = std::make_shared<Listing>();
    bool whole = true;
    while (whole && ReadEntry(dir.get(), *listing))
        whole = listing->Bytes() < kListingBytes;
    if (!whole)
        search.rest = std::move(dir);
    else if (known && SettledAt(StateOf(info)))
        KeepListing(StateOf(info), listing);
    search.listing = std::move(listing);
    return true;
}

} // namespace

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data) {
    std::u16string_view text = pattern ? std::u16string_view(pattern) : std::u16string_view();
    std::size_t slash = text.rfind(u'\\');
    if (data == nullptr || slash == std::u16string_view::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string folder(text.substr(0, slash));
    if (folder.empty())
        folder = u"\\";
    auto search = std::make_unique<Search>();
    search->folder = HostPathFromDevice(folder.c_str());
    if (search->folder.empty() || !OpenListing(*search)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    search->pattern = text.substr(slash + 1);
    search->asciiTail = AsciiTail(search->pattern);
    search->matchesAll = search->pattern == u"*";
    if (!NextMatch(*search, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return search.release();
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!NextMatch(*static_cast<Search*>(search), data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search*>(search);
    return TRUE;
}
