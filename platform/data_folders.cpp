#include "platform/data_folders.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataName = "quillory";

// The folders in order, each once. XDG_DATA_DIRS may hold thousands of entries: looking each up
// in the list so far made start-up quadratic (17,000 entries, 3.9 s), so the names seen are
// hashed.
struct FolderList {
    std::vector<fs::path> folders;
    std::unordered_set<std::string> seen;
};

void AddFolder(FolderList& list, const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (normal.empty() || !list.seen.insert(normal.native()).second)
        return;
    list.folders.push_back(std::move(normal));
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

const fs::path& ExecutableFolder() {
    // Read once: the program does not move while it runs, and every device path outside the
    // card asks.
    static const fs::path folder = [] {
        std::error_code error;
        fs::path exe = fs::read_symlink("/proc/self/exe", error);
        // If the link cannot be read, the working folder at the first call stands in.
        return error ? fs::current_path() : exe.parent_path();
    }();
    return folder;
}

std::vector<fs::path> DataFoldersFor(const DataSearchEnvironment& environment) {
    FolderList folders;
    AddFolder(folders, environment.executableFolder);
    AddFolder(folders, environment.executableFolder / ".." / "share" / kDataName);

    fs::path dataHome(environment.xdgDataHome);
    if (!dataHome.is_absolute()) {
        fs::path home(environment.home);
        dataHome = home.is_absolute() ? home / ".local" / "share" : fs::path();
    }
    if (!dataHome.empty())
        AddFolder(folders, dataHome / kDataName);

    std::string_view dirs = environment.xdgDataDirs;
    if (dirs.find_first_not_of(':') == std::string_view::npos)
        dirs = "/usr/local/share/:/usr/share/";
    while (!dirs.empty()) {
        std::size_t colon = dirs.find(':');
        fs::path dir(dirs.substr(0, colon));
        if (dir.is_absolute())
            AddFolder(folders, dir / kDataName);
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    return std::move(folders.folders);
}

const std::vector<fs::path>& DataFolders() {
    static const std::vector<fs::path> folders =
        DataFoldersFor({ExecutableFolder(), Environment("HOME"), Environment("XDG_DATA_HOME"),
                        Environment("XDG_DATA_DIRS")});
    return folders;
}

fs::path FindDataFileIn(const std::vector<fs::path>& folders, const fs::path& relative) {
    for (const fs::path& folder : folders) {
        std::error_code error;
        fs::path candidate = folder / relative;
        // With the error code passed, a folder that cannot be examined counts as a miss instead of
        // throwing.
        if (fs::exists(candidate, error))
            return candidate;
    }
    return {};
}

fs::path FindDataFile(const fs::path& relative) {
    return FindDataFileIn(DataFolders(), relative);
}
