// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp), removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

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
