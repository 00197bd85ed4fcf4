// The --tag command: each file's tag as one JSON line on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads each host file's tag and prints one line per file: path (as given), result, title,
// artist, album, comment, genre, cover_size, cover_sha256. Returns 0 when every file was read,
// 1 when any could not be opened (each such file is also named on standard error).
int RunTagCommand(const std::vector<std::string>& hostPaths);

// The line for a file just read into g_trackTag and the cover globals, without its newline.
std::string FormatTagReport(const std::string& hostPath, int result);

// A JSON string literal, quotes included. Control characters, DEL and U+0080 to U+009F are
// written as \u escapes, so the line cannot act on a terminal. From wide text lone surrogates
// become U+FFFD. From bytes (a host path) the UTF-8 is kept and every byte that is not part of
// it is written as \udcHH, HH its value: the bytes as given, as Python's "surrogateescape"
// reads them back.
std::string JsonString(std::string_view bytes);
std::string JsonString(std::u16string_view text);
