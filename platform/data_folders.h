// Where the program's own data is found: the two pictures the program reads beside the
// executable, and the sample storage card "SD Card". A file is taken from the first of these
// folders that holds it:
//   1. the executable's folder (the build folder, or any copy of the program with its data);
//   2. ../share/quillory from the executable's folder (an installation under a prefix);
//   3. $XDG_DATA_HOME/quillory (else ~/.local/share/quillory);
//   4. each $XDG_DATA_DIRS entry + /quillory (else /usr/local/share and /usr/share).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The folder of the running executable, the first place searched.
const std::filesystem::path& ExecutableFolder();

// What the search depends on; empty strings stand for unset variables.
struct DataSearchEnvironment {
    std::filesystem::path executableFolder;
    std::string home;
    std::string xdgDataHome;
    std::string xdgDataDirs;
};

// The folders in search order, each once. Relative XDG entries are ignored, as XDG asks.
std::vector<std::filesystem::path> DataFoldersFor(const DataSearchEnvironment& environment);

// The folders for this process, taken from its executable and environment at first use.
const std::vector<std::filesystem::path>& DataFolders();

// The first of `folders`' `relative` that exists; empty when none does.
std::filesystem::path FindDataFileIn(const std::vector<std::filesystem::path>& folders,
                                     const std::filesystem::path& relative);
// The same in this process's DataFolders().
std::filesystem::path FindDataFile(const std::filesystem::path& relative);
