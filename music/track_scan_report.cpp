#include "music/track_scan_report.h"

#include "music/track_list.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The filter both cover-art demos use.
static const WCHAR* const kMusicFilter = u"mp3;wma;ogg;flac;wav;";

int RunScanCommand(const std::string& hostDir) {
    std::error_code error;
    fs::file_status status = fs::status(hostDir, error);
    if (hostDir.empty() || status.type() == fs::file_type::not_found) {
        std::fprintf(stderr, "quillory: --scan: %s: no such folder\n", hostDir.c_str());
        return 1;
    }
    if (error) {
        std::fprintf(stderr, "quillory: --scan: %s: %s\n", hostDir.c_str(),
                     error.message().c_str());
        return 1;
    }
    if (!fs::is_directory(status)) {
        std::fprintf(stderr, "quillory: --scan: %s: not a folder\n", hostDir.c_str());
        return 1;
    }
    fs::directory_iterator probe(hostDir, error);
    if (error) {
        std::fprintf(stderr, "quillory: --scan: %s: %s\n", hostDir.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::u16string folder = DevicePathFromHost(hostDir);
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    // The scan has to fit "folder\*" into one path buffer.
    if (folder.size() + 2 > static_cast<std::size_t>(MAX_PATH - 1)) {
        std::fprintf(stderr, "quillory: --scan: %s: path too long (%zu characters, at most %d)\n",
                     hostDir.c_str(), folder.size(), MAX_PATH - 3);
        return 1;
    }

    if (CreateTrackList() != 1) {
        std::fprintf(stderr, "quillory: --scan: cannot create the track list\n");
        return 1;
    }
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
