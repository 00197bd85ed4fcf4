// Running this same program again as a child, for commands whose every piece of work must start
// from nothing in a fresh process of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs the program with these arguments (its own path comes first by itself), its standard
// output discarded and its standard error shared, and waits for it. Its exit status, or -1 with
// the reason in `error` when it could not be run or did not end normally.
int RunProgramAgain(const std::vector<std::string>& args, std::string& error);

// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp), removed with
// everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Empty when no folder could be made; error() then says why, naming the place.
    const std::filesystem::path& path() const { return m_path; }
    const std::string& error() const { return m_error; }

  private:
    std::filesystem::path m_path;
    std::string m_error;
};
