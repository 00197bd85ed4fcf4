// Helpers shared by the suites: temporary folders, running the program, reading captures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Puts the code page behind CP_ACP back as it was when the test ends: it is process-wide, and
// the next test in the same process expects the default.
class CodePageGuard {
  public:
    CodePageGuard();
    ~CodePageGuard();
    CodePageGuard(const CodePageGuard&) = delete;
    CodePageGuard& operator=(const CodePageGuard&) = delete;

  private:
    int saved_;
};

// The cover demos keep the shared imaging factory when they end, and the picture demos leave COM
// initialised on their thread, as the handset's do. A test that counts imaging objects or
// initialisations calls this first, so that it starts from none whatever ran before it in the
// process.
void ForgetImagingLeftovers();

struct RunResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Runs the built program (or another copy of it) with these arguments and extra environment
// entries ("NAME=value").
RunResult RunQuillory(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {},
                      const std::string& binary = QUILLORY_BINARY);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first
    bool empty() const { return width == 0; }
    // Pixel at (x, y) measured from the lower-left corner, as GL's window coordinates are.
    const std::uint8_t* AtGl(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
    }
};

Image ReadPng(const std::filesystem::path& file);

} // namespace test
