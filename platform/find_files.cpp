// Enumeration over POSIX directories, read one entry at a time as the search goes. Each name is
// converted once, and only what the entry itself does not say (where a link leads, what an
// entry of unknown type is) is asked of the host, at the time of asking.
#include "platform/find_files.h"

#include "platform/files.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <dirent.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr DWORD ERROR_INVALID_HANDLE = 6;

FIND_LEFT_OUT g_leftOut = {};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct Search {
    fs::path folder;
    std::unique_ptr<DIR, DirCloser> dir;
    std::u16string pattern;
    // For "*.ext" with an ASCII extension: ".ext" in lower case, which decides the match alone.
    std::u16string asciiTail;
    bool matchesAll = false;
    std::u16string name; // the entry being looked at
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

// The entry's name as the handset would see it, in search.name; false (and counted) when no
// device path could name it.
bool ConvertName(std::string_view bytes, Search& search) {
    // Copied a character at a time into the name's own storage: assigning from bytes would
    // build a temporary string for every entry.
    search.name.resize(bytes.size());
    bool ascii = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        ascii = ascii && c < 0x80;
        search.name[i] = c;
    }
    // A name that is not UTF-8 keeps its bytes, so that the device path still names the file.
    if (!ascii)
        search.name = HostBytesToWide(bytes);
    if (search.name.find(u'\\') != std::u16string::npos) {
        ++g_leftOut.backslash;
        return false;
    }
    if (search.name.size() > MAX_PATH - 1) {
        ++g_leftOut.longName;
        return false;
    }
    return true;
}

// The attributes to report, or false (and counted) for what is neither a file nor a folder.
bool Classify(const Search& search, const char* name, unsigned char type, DWORD* attributes) {
    if (type == DT_REG || type == DT_DIR) {
        *attributes = type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    struct stat info;
    if (type != DT_LNK && type != DT_UNKNOWN) {
        ++g_leftOut.notFileOrFolder;
        return false;
    }
    if (stat((search.folder / name).c_str(), &info) != 0 ||
        (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        ++g_leftOut.notFileOrFolder;
        return false;
    }
    *attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    return true;
}

bool NextMatch(Search& search, WIN32_FIND_DATAW* data) {
    while (const dirent* entry = readdir(search.dir.get())) {
        std::string_view bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        if (!ConvertName(bytes, search) || !Matches(search, search.name))
            continue;
        DWORD attributes = 0;
        if (!Classify(search, entry->d_name, entry->d_type, &attributes))
            continue;
        data->dwFileAttributes = attributes;
        // The name is shorter than MAX_PATH, as ConvertName made sure.
        std::char_traits<char16_t>::copy(data->cFileName, search.name.c_str(),
                                         search.name.size() + 1);
        return true;
    }
    return false;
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
    if (!search->folder.empty())
        search->dir.reset(opendir(search->folder.c_str()));
    if (!search->dir) {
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

bool MatchesFindPattern(std::u16string_view n, std::u16string_view p) {
    // A pattern that ends in a plain character matches only names that end in it; most names
    // are told apart there.
    if (!n.empty() && !p.empty() && p.back() != u'*' && p.back() != u'?' && n.back() < 0x80 &&
        p.back() < 0x80 && (n.back() | 0x20) != (p.back() | 0x20))
        return false;
    // "*" and a plain tail, as in "*.mp3": the tail decides alone.
    if (p.size() >= 1 && p[0] == u'*' && p.find_first_of(u"*?", 1) == std::u16string_view::npos) {
        p.remove_prefix(1);
        if (n.size() < p.size())
            return false;
        n.remove_prefix(n.size() - p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            WCHAR a = n[i], b = p[i];
            if (a == b)
                continue;
            if (a < 0x80 && b < 0x80) {
                if ((a | 0x20) != (b | 0x20) || (a | 0x20) < u'a' || (a | 0x20) > u'z')
                    return false;
            } else if (!SameNoCase(a, b)) {
                return false;
            }
        }
        return true;
    }
    return MatchesPattern(n, p);
}

BOOL GetFolderId(const WCHAR* folder, FOLDER_ID* id) {
    fs::path host = HostPathFromDevice(folder);
    struct stat info;
    if (id == nullptr || host.empty() || stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return FALSE;
    *id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return TRUE;
}

std::vector<FOLDER_ID> GetFolderIdsAbove(const WCHAR* folder) {
    std::vector<FOLDER_ID> ids;
    std::error_code error;
    fs::path p = fs::absolute(HostPathFromDevice(folder), error).lexically_normal();
    if (error || p.empty())
        return ids;
    if (!p.has_filename())
        p = p.parent_path();
    for (fs::path parent = p.parent_path(); parent != p; p = parent, parent = p.parent_path()) {
        struct stat info;
        if (stat(parent.c_str(), &info) == 0)
            ids.push_back(
                {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
    }
    return ids;
}

FIND_LEFT_OUT TakeFindLeftOut() {
    FIND_LEFT_OUT counts = g_leftOut;
    g_leftOut = {};
    return counts;
}
