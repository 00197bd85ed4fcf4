/*
 * Writes one JSON line per music file to standard output and the problems to standard error.
 * RunTagCommand opens each path, has the tag read into shared globals, and calls FormatTagReport,
 * which takes the tag and cover from those globals. Formatting therefore has to happen after the
 * read and before the cover is released.
 */
#include "music/tag_report.h"

#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/sha256.h"
#include "platform/wide.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string JsonString(std::u16string_view text) {
    // WideToUtf8 turns lone surrogates into U+FFFD, so the result is all UTF-8.
    return JsonQuoted(WideToUtf8(text));
}

std::string JsonString(std::string_view bytes) {
    return JsonQuoted(bytes);
}

std::string FormatTagReport(const std::string& hostPath, int result) {
    // Both must hold; otherwise the record keeps its cover fields, with size 0 and an empty hash.
    bool hasCover = g_coverData != nullptr && g_coverSize > 0;
    std::string line = "{\"path\":" + JsonString(std::string_view(hostPath));
    line += ",\"result\":" + std::to_string(result);
    line += ",\"title\":" + JsonString(std::u16string_view(g_trackTag.Title));
    line += ",\"artist\":" + JsonString(std::u16string_view(g_trackTag.Artist));
    line += ",\"album\":" + JsonString(std::u16string_view(g_trackTag.Album));
    line += ",\"comment\":" + JsonString(std::u16string_view(g_trackTag.Comment));
    line += ",\"genre\":" + JsonString(std::u16string_view(g_trackTag.Genre));
    line += ",\"cover_size\":" + std::to_string(hasCover ? g_coverSize : 0);
    line += ",\"cover_sha256\":\"";
    if (hasCover)
        line += Sha256Hex(g_coverData, static_cast<std::size_t>(g_coverSize));
    line += "\"}";
    return line;
}

int RunTagCommand(const std::vector<std::string>& hostPaths) {
    int status = 0;
    for (const std::string& path : hostPaths) {
        // A folder has no tag to report: the reason alone, no record.
        std::error_code folderError;
        // With the error code this does not throw: a missing path counts as no folder and goes on
        // to the open below, which gives the reason.
        if (std::filesystem::is_directory(path, folderError)) {
            std::fprintf(stderr,
                         "quillory: --tag: %s is a folder; give the music files in it, or list "
                         "them with --scan %s\n",
                         EscapeControls(path).c_str(), EscapeControls(path).c_str());
            // One bad path makes the exit status 1 for good, but the remaining paths are still
            // handled.
            status = 1;
            continue;
        }
        // Opened by the host path as given, so any file that exists is read whatever its name.
        std::string why;
        std::FILE* file = OpenHostFileForReading(path, &why);
        // The file may be null here; a result of -1 is what leads to the message below.
        int result = ReadTrackTagFile(file);
        if (file != nullptr)
            std::fclose(file);
        if (result == -1) {
            std::fprintf(stderr,
                         "quillory: --tag: cannot open %s: %s; give music files that exist and "
                         "can be read\n",
                         EscapeControls(path).c_str(),
                         why.empty() ? "not a readable file" : why.c_str());
            status = 1;
        }
        // Reached after a failed open too, so a path that is not a folder gets a record, with
        // result -1 on failure.
        std::string line = FormatTagReport(path, result);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        // Released for each file, so one file's cover cannot show up in the next one's record.
        ReleaseCoverData();
    }
    std::fflush(stdout);
    return status;
}
