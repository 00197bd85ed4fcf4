// The --scan command: the track list the cover-art demos would build from a host folder.
#pragma once

#include <string>
#include <string_view>

// The device form of host folder hostDir, as the track list scans it; false with the reason when
// it is not a folder that can be read, or its path cannot be given as a device path that short.
bool MusicFolderFromHost(const std::string& hostDir, std::u16string& folder, std::string& reason);

// Prints one host path (UTF-8) a line on standard output and returns 0; returns 1 with a
// message on standard error when hostDir is not a folder or its path is too long. Every line
// maps back to exactly one file: see EscapeControls (platform/wide.h).
int RunScanCommand(const std::string& hostDir);
