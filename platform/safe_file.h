// Files written whole or not at all, safely in folders that other users or other runs of the
// program write to as well. Each write goes to a temporary file of its own, created new beside
// the target (an existing name, or a symbolic link planted there, is never opened), and is
// renamed over the target once complete, so the target is replaced and never written through.
// A failure, or SIGINT, SIGTERM or SIGHUP while writing, leaves no temporary file behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Fills the open temporary file. False when it cannot, with the reason in `why` (left empty,
// the stream's own error is named).
using FileContents = std::function<bool(std::FILE* out, std::string& why)>;

// Writes `file` through `contents`. The new file gets the mode any new file would (0666 less the
// umask). False with the reason in `why` (the reason only: the caller names the file); the
// target is then as it was.
bool WriteFileSafely(const std::filesystem::path& file, const FileContents& contents,
                     std::string& why);

// Writes `text` as the whole of `file`, as WriteFileSafely does.
bool WriteTextFileSafely(const std::filesystem::path& file, std::string_view text,
                         std::string& why);

// Whether new files can be written in `folder` now, tried by writing and removing a small
// temporary file there: permissions, read-only and full file systems all answer alike. False
// with the system's reason in `why` ("Permission denied", "No space left on device").
bool CanWriteInFolder(const std::filesystem::path& folder, std::string& why);

// Whether WriteFileSafely could write `file` now: its folder exists and takes new files, and
// `file` is not a folder. False with the reason in `why`, naming the folder when it is at fault.
bool CanWriteFile(const std::filesystem::path& file, std::string& why);
