// PNG files read as strictly as careful readers do: every chunk's checksum, the chunks after the
// pixels and nothing after IEND. The suites' own readers stop at the last row, and a file whose
// IEND was damaged passed them all.
#pragma once

#include <filesystem>
#include <string>

namespace test {

// What pngcheck says is wrong with the file; empty when it finds nothing.
std::string PngcheckFaults(const std::filesystem::path& file);

// What libpng finds reading the file through to IEND with the checksum of every chunk, critical
// and ancillary, checked and its warnings taken as faults; bytes after IEND too. Empty for none.
std::string LibpngFaults(const std::filesystem::path& file);

// Both readers' faults; empty when the file is whole.
std::string StrictPngFaults(const std::filesystem::path& file);

} // namespace test
