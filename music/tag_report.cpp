#include "music/tag_report.h"

#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/wide.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

void AppendJsonEscape(std::string& out, unsigned code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned lead = b(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) ||
        (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return length;
}

// Escapes what JSON must (quote, backslash, C0 controls) and what a terminal would act on (DEL
// and the C1 controls); a byte that is not part of UTF-8 becomes \udcHH.
std::string JsonFromUtf8(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = Utf8SequenceLength(utf8.substr(i));
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (length == 0) {
            AppendJsonEscape(out, 0xDC00 | c);
            length = 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            AppendJsonEscape(out, c);
        } else if (c == 0xC2 && next <= 0x9F) {
            AppendJsonEscape(out, next);
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    out += '"';
    return out;
}

} // namespace

std::string JsonString(std::u16string_view text) {
    // WideToUtf8 turns lone surrogates into U+FFFD, so the result is all UTF-8.
    return JsonFromUtf8(WideToUtf8(text));
}

std::string JsonString(std::string_view bytes) {
    return JsonFromUtf8(bytes);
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
        // A folder has no tag to report: the reason alone, no record.
        std::error_code folderError;
        if (std::filesystem::is_directory(path, folderError)) {
            std::fprintf(stderr,
                         "quillory: --tag: %s is a folder; give the music files in it, or list "
                         "them with --scan %s\n",
                         EscapeControls(path).c_str(), EscapeControls(path).c_str());
            status = 1;
            continue;
        }
        // Opened by the host path as given, so any file that exists is read whatever its name.
        std::string why;
        std::FILE* file = OpenHostFileForReading(path, &why);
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
        std::string line = FormatTagReport(path, result);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        ReleaseCoverData();
    }
    std::fflush(stdout);
    return status;
}
