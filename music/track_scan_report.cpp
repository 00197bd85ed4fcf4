#include "music/track_scan_report.h"

#include "music/cover_textures.h"
#include "music/track_list.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The filter both cover-art demos use.

static int Refuse(const std::string& hostDir, const std::string& reason) {
    std::fprintf(stderr, "quillory: --scan: %s: %s\n", hostDir.c_str(), reason.c_str());
    return 1;
}

static fs::path WithoutTrailingSlash(fs::path path) {
    std::error_code error;
    path = fs::absolute(path, error).lexically_normal();
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

int RunScanCommand(const std::string& hostDir) {
    std::error_code error;
    fs::file_status status = fs::status(hostDir, error);
    if (hostDir.empty() || status.type() == fs::file_type::not_found)
        return Refuse(hostDir, "no such folder");
    if (error)
        return Refuse(hostDir, error.message());
    if (!fs::is_directory(status))
        return Refuse(hostDir, "not a folder");
    fs::directory_iterator probe(hostDir, error);
    if (error)
        return Refuse(hostDir, error.message());

    std::u16string folder = DevicePathFromHost(hostDir);
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    // A backslash or a byte that is not UTF-8 in the host path would make the device path name
    // some other folder.
    if (WithoutTrailingSlash(HostPathFromDevice(folder.empty() ? u"\\" : folder.c_str())) !=
        WithoutTrailingSlash(hostDir))
        return Refuse(hostDir, "the folder's name cannot be given as a device path");
    // The scan has to fit "folder\*" into one path buffer.
    if (folder.size() + 2 > static_cast<std::size_t>(MAX_PATH - 1))
        return Refuse(hostDir, "path too long (" + std::to_string(folder.size()) +
                                   " characters, at most " + std::to_string(MAX_PATH - 3) + ")");

    if (CreateTrackList() != 1)
        return Refuse(hostDir, "cannot create the track list");
    SetTrackFilter(kMusicFilter);
    ScanTrackFolder(folder.c_str(), 1);
    WCHAR path[MAX_PATH];
    for (int i = 0; GetTrackPath(i, path) == 1; ++i) {
        std::string line = HostPathFromDevice(path).string();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
    DestroyTrackList();
    return 0;
}
