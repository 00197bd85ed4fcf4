// Files of a test's or a benchmark's own, read and written whole. Header only, so that the
// benchmarks use it without the tests' support library.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces `file` with `text`; false when it cannot be written.
inline bool WriteText(const std::filesystem::path& file, std::string_view text) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

} // namespace test
