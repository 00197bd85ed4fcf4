// Enumeration over POSIX directories. A search keeps its directory stream open and examines
// one entry at a time, so a folder of any size costs no more memory than one entry.
#include "platform/find_files.h"

#include "platform/files.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD ERROR_INVALID_HANDLE = 6;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct FolderId {
    dev_t device;
    ino_t inode;
};

struct Search {
    std::unique_ptr<DIR, DirCloser> dir;
    fs::path folder;
    std::u16string pattern;
    // For "*.ext" with an ASCII extension: ".ext" in lower case, to pass over most names
    // before they are converted.
    std::string asciiTail;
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

std::string AsciiTail(std::u16string_view pattern) {
    std::string tail;
    if (pattern.size() < 2 || pattern[0] != u'*')
        return tail;
    for (WCHAR c : pattern.substr(1)) {
        if (c == u'*' || c == u'?' || c >= 0x80)
            return {};
        tail += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return tail;
}

// Case folding maps ASCII only to ASCII and other characters never to ASCII, so an ASCII tail
// matches the wide name exactly when it matches the name's last bytes.
bool EndsWithAsciiNoCase(std::string_view name, std::string_view tail) {
    if (name.size() < tail.size())
        return false;
    name.remove_prefix(name.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != tail[i])
            return false;
    }
    return true;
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

// The attributes to report for an entry, or false when it is not to be reported.
bool Classify(Search& search, const dirent& entry, DWORD* attributes) {
    if (entry.d_type == DT_REG) {
        *attributes = FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    // Folders are examined even when the entry says what they are: a bind mount can lead back
    // onto the path as surely as a link can.
    struct stat info;
    if (fstatat(dirfd(search.dir.get()), entry.d_name, &info, 0) != 0)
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
    while (const dirent* entry = readdir(search.dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (!search.asciiTail.empty() && !EndsWithAsciiNoCase(name, search.asciiTail))
            continue;
        std::u16string wide = Utf8ToWide(name);
        if (!MatchesPattern(wide, search.pattern))
            continue;
        if (wide.size() > MAX_PATH - 1 || wide.find(u'\\') != std::u16string::npos ||
            WideToUtf8(wide) != name)
            continue;
        DWORD attributes = 0;
        if (!Classify(search, *entry, &attributes))
            continue;
        data->dwFileAttributes = attributes;
        WideCopy(data->cFileName, MAX_PATH, wide.c_str());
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
    fs::path host = HostPathFromDevice(folder.c_str());
    DIR* dir = host.empty() ? nullptr : opendir(host.c_str());
    if (dir == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<Search>();
    search->dir.reset(dir);
    search->folder = std::move(host);
    search->pattern = text.substr(slash + 1);
    search->asciiTail = AsciiTail(search->pattern);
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
