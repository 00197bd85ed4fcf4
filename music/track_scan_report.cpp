#include "music/track_scan_report.h"

#include "music/cover_textures.h"
#include "music/track_list.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

static int Refuse(const std::string& hostDir, const std::string& reason) {
    std::fprintf(stderr, "quillory: --scan: %s: %s; give a folder of music files\n",
                 hostDir.c_str(), reason.c_str());
    return 1;
}

static fs::path WithoutTrailingSlash(fs::path path) {
    std::error_code error;
    path = fs::absolute(path, error).lexically_normal();
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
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
