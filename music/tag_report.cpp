#include "music/tag_report.h"

#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/wide.h"

#include <cstdio>

std::string JsonString(std::u16string_view text) {
    // WideToUtf8 already turns lone surrogates into U+FFFD.
    std::string utf8 = WideToUtf8(text);
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string JsonString(std::string_view utf8) {
    return JsonString(Utf8ToWide(utf8));
}

std::string FormatTagReport(const std::string& hostPath, int result) {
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
        // Opened by the host path as given, so any file that exists is read whatever its name.
        std::string why;
        std::FILE* file = OpenHostFileForReading(path, &why);
        int result = ReadTrackTagFile(file);
        if (file != nullptr)
            std::fclose(file);
        if (result == -1) {
            std::fprintf(stderr, "--tag: cannot open %s: %s\n", path.c_str(),
                         why.empty() ? "not a readable file" : why.c_str());
            status = 1;
        }
        std::string line = FormatTagReport(path, result);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        ReleaseCoverData();
    }
    std::fflush(stdout);
    return status;
}
