#include "music/track_scan_report.h"

#include "music/cover_pictures.h"
#include "music/track_list.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

static int Refuse(const std::string& hostDir, const std::string& reason) {
    std::fprintf(stderr, "quillory: --scan: %s: %s; give a folder of music files\n",
                 EscapeControls(hostDir).c_str(), reason.c_str());
    return 1;
}

static fs::path WithoutTrailingSlash(fs::path path) {
    std::error_code error;
    path = fs::absolute(path, error).lexically_normal();
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

// Wide text as UTF-8, backslashes (separators: names hold none) as slashes, escaped as
// EscapeControls does.
static void AppendShown(std::u16string_view text, std::string& out) {
    char buffer[1024];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Room for the longest escape of one character.
        if (n + 16 > sizeof buffer) {
            out.append(buffer, n);
            n = 0;
        }
        char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F) {
            buffer[n++] = c == u'\\' ? '/' : static_cast<char>(c);
            continue;
        }
        // Everything else, a surrogate pair whole, through the general path.
        std::size_t length = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
        std::string escaped;
        EscapeControls(WideToUtf8(text.substr(i, length)), escaped);
        for (char e : escaped)
            buffer[n++] = e;
        i += length - 1;
    }
    out.append(buffer, n);
}

// A path whose parts are split by `separator`, each shown as AppendShown does. A name that is
// not UTF-8 is shown as the code page reads it; the list keeps its bytes, to open it by.
static void AppendPath(std::u16string_view path, char16_t separator, std::string& out) {
    if (!HoldsHostBytes(path)) {
        AppendShown(path, out);
        return;
    }
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = std::min(path.find(separator, at), path.size());
        AppendShown(NameThroughCodePage(path.substr(at, end - at)), out);
        if (end < path.size())
            out += '/';
        at = end + 1;
    }
}

bool MusicFolderFromHost(const std::string& hostDir, std::u16string& folder, std::string& reason) {
    std::error_code error;
    fs::file_status status = fs::status(hostDir, error);
    if (hostDir.empty() || status.type() == fs::file_type::not_found) {
        reason = "no such folder";
        return false;
    }
    if (error) {
        reason = error.message();
        return false;
    }
    if (!fs::is_directory(status)) {
        reason = "not a folder";
        return false;
    }
    fs::directory_iterator probe(hostDir, error);
    if (error) {
        reason = error.message();
        return false;
    }
    folder = DevicePathFromHost(hostDir);
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    // A backslash or a byte that is not UTF-8 in the host path would make the device path name
    // some other folder.
    if (WithoutTrailingSlash(HostPathFromDevice(folder.empty() ? u"\\" : folder.c_str())) !=
        WithoutTrailingSlash(hostDir)) {
        reason = "the folder's name cannot be given as a device path";
        return false;
    }
    // The scan has to fit "folder\*" into one path buffer.
    if (folder.size() + 2 > static_cast<std::size_t>(MAX_PATH - 1)) {
        reason = "path too long (" + std::to_string(folder.size()) + " characters, at most " +
                 std::to_string(MAX_PATH - 3) + ")";
        return false;
    }
    return true;
}

int RunScanCommand(const std::string& hostDir) {
    std::u16string folder;
    std::string reason;
    if (!MusicFolderFromHost(hostDir, folder, reason))
        return Refuse(hostDir, reason);

    if (CreateTrackList() != 1)
        return Refuse(hostDir, "cannot create the track list");
    SetTrackFilter(kMusicFilter);
    // Paths come folder by folder, as their folder's part and their names; the folder's part is
    // turned into its host form once, for all the names it holds.
    std::u16string scanned = folder + u'\\';
    std::string root;
    AppendPath(
        HostBytesToWide(HostPathFromDevice(folder.empty() ? u"\\" : folder.c_str()).string()), u'/',
        root);
    if (root.empty() || root.back() != '/')
        root += '/';
    // Written out in blocks of kOutputBlock bytes, with room for the line that crosses the
    // mark (a path of MAX_PATH characters, each escaped in at most six bytes, and the scanned
    // folder's host part), so that the output takes the same few pages however long the list.
    constexpr std::size_t kOutputBlock = 1 << 14;
    std::string out, hostFolder;
    out.reserve(kOutputBlock + 2 * MAX_PATH * 6 + 1);
    auto print = [&](const TrackEntry* entries, int count) {
        std::u16string_view part(entries[0].folder);
        hostFolder = root;
        if (part.compare(0, scanned.size(), scanned) == 0)
            AppendPath(part.substr(scanned.size()), u'\\', hostFolder);
        for (int i = 0; i < count; ++i) {
            out += hostFolder;
            AppendPath(entries[i].name, u'\\', out);
            out += '\n';
            if (out.size() >= kOutputBlock) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
    };
    // Each folder's tracks are printed and forgotten as soon as it is scanned: the command's
    // memory stays that of its largest folder, however many files the tree holds.
    ScanTrackFolderInto(folder.c_str(), 1, print);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    DestroyTrackList();
    return 0;
}
