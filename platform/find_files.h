// File enumeration of the handset: FindFirstFileW, FindNextFileW, FindClose over device paths.
//
// The pattern's last component is matched against names with '*' and '?' wildcards, without
// regard to case (the folding of _wcsicmp). "." and ".." are never reported. Only folders and
// regular files are reported; symbolic links are followed. What cannot be reported faithfully
// is left out rather than reported wrong:
// - a name longer than MAX_PATH - 1 characters, a name that is not valid UTF-8 or that holds a
//   backslash (the device path built from it would not name the file);
// - a link whose target is missing, and a device, pipe or socket;
// - a folder that leads back onto the enumerated path (the folder itself or one of its
//   parents, reached through a link or a bind mount): walking into it would never end.
// The order of entries is the host folder's own.
#pragma once

#include "platform/types.h"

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
