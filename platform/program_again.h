// Running this same program again as a child, for the commands that need every demo in a fresh
// process (the gallery and validation): a demo's run depends on what ran before it in the process
// (the clock, the ring of covers, the random numbers), so each one starts from nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs the program with these arguments (its own path comes first by itself), its standard
// output discarded and its standard error shared, and waits for it. Its exit status, or -1 with
// the reason in `error` when it could not be run or did not end normally.
int RunProgramAgain(const std::vector<std::string>& args, std::string& error);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};
