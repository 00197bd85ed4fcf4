// File enumeration of the handset: FindFirstFileW, FindNextFileW, FindClose over device paths.
//
// The pattern's last component is matched against names with '*' and '?' wildcards, without
// regard to case (the folding of _wcsicmp). "." and ".." are never reported. Only folders and
// regular files are reported; symbolic links are reported as what they lead to, so a link can
// lead back to a folder above: a walk through sub-folders keeps to each folder once by its
// GetFolderId. A name that is not UTF-8 is reported with the bytes that break it kept
// (HostBytesToWide), so that the device path built from it names the file. What cannot be reported
// faithfully is left out rather than reported wrong, and counted (TakeFindLeftOut):
// - a name longer than MAX_PATH - 1 characters, or that holds a backslash (the device path built
//   from it would not name the file);
// - a link whose target is missing, and a device, pipe or socket.
// The order of entries is the host folder's own, read as the search goes.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    WCHAR cFileName[MAX_PATH];
};

// INVALID_HANDLE_VALUE when the folder cannot be read or nothing in it matches; GetLastError
// then says which (ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND).
HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);

// Whether a search with this pattern (its last component: "*.mp3") would report the name.
bool MatchesFindPattern(std::u16string_view name, std::u16string_view pattern);

// What identifies a folder on the host whatever path leads to it (links followed): its volume
// and its index there. FALSE when the path names no folder that can be reached.
struct FOLDER_ID {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator==(const FOLDER_ID&) const = default;
};
BOOL GetFolderId(const WCHAR* folder, FOLDER_ID* id);
// The identities of the folders above this one on the host, from its parent up to the root.
std::vector<FOLDER_ID> GetFolderIdsAbove(const WCHAR* folder);

// The entries searches left out since the last call, by reason; the counts start again at 0.
struct FIND_LEFT_OUT {
    int backslash;       // names holding a backslash
    int longName;        // names of MAX_PATH characters or more
    int notFileOrFolder; // devices, pipes, sockets and links that lead nowhere
};
FIND_LEFT_OUT TakeFindLeftOut();
