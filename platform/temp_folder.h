// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp), removed with
// everything in it when the object goes, or when SIGINT, SIGTERM or SIGHUP ends the program.
#pragma once

#include <filesystem>
#include <string>

struct CleanupSlot;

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
    CleanupSlot* m_slot = nullptr;
};
