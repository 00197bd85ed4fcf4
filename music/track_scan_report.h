// The --scan command: the track list the cover-art demos would build from a host folder.
#pragma once

#include <string>
#include <string_view>

// Prints one host path (UTF-8) a line on standard output and returns 0; returns 1 with a
// message on standard error when hostDir is not a folder or its path is too long. Every line
// maps back to exactly one file: see EscapeScanLine.
int RunScanCommand(const std::string& hostDir);

// Appends the path with its control characters written as escapes: \n, \t, \r, \xHH for the
// other C0 controls and DEL, \u00HH for U+0080 to U+009F; and the backslash itself as \\.
void EscapeScanLine(std::string_view path, std::string& out);
