// The --scan command: the track list the cover-art demos would build from a host folder.
#pragma once

#include <string>

// Prints one host path (UTF-8) a line on standard output and returns 0; returns 1 with a
// message on standard error when hostDir is not a folder or its path is too long.
int RunScanCommand(const std::string& hostDir);
