// Device paths. "\SD Card\..." names the storage-card folder on the host; any other absolute
// device path "\a\b" names "/a/b", except that a file in the executable's folder that is not
// there is looked for in the data folders (platform/data_folders.h). Every file the program opens
// by a device path goes through OpenDeviceFile.
#pragma once

#include "platform/types.h"

#include <cstdio>
#include <filesystem>
#include <string>

// The host folder behind "\SD Card": --storage-card, else $QUILLORY_STORAGE_CARD, else the first
// data folder holding "SD Card", else "SD Card" beside the executable (which then does not exist).
void SetStorageCardFolder(const std::filesystem::path& folder);
std::filesystem::path StorageCardFolder();

// The host path of a device path; empty when the device path is not absolute.
std::filesystem::path HostPathFromDevice(const WCHAR* devicePath);
// The device form of a host path (made absolute first).
std::u16string DevicePathFromHost(const std::filesystem::path& hostPath);

inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// fopen by device path; null when the path maps to nothing or the file cannot be opened, and the
// thread's last error then says why, as the handset's would (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND when the folder is missing, ERROR_ACCESS_DENIED, ERROR_INVALID_NAME for a
// path that is not absolute, ...). Success leaves the last error as it was. For reading ("r"
// modes) only a regular file opens, as with OpenHostFileForReading.
std::FILE* OpenDeviceFile(const WCHAR* devicePath, const char* mode, std::string* why = nullptr);

// Opens a regular file for binary reading, whatever bytes its name holds. A pipe, device or
// socket would block the open or the reads, so the open never waits and anything but a regular
// file is refused. Null on failure, with the reason in `why` when asked.
std::FILE* OpenHostFileForReading(const std::filesystem::path& hostPath,
                                  std::string* why = nullptr);

// The executable's own path in device form. Returns the characters written, or 0 when the path
// with its terminator does not fit `capacity` (out is then empty).
DWORD GetModuleFileNameW(HINSTANCE instance, WCHAR* out, DWORD capacity);
