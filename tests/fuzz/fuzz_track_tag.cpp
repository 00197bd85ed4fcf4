// libFuzzer target: any bytes as a music file, through the tag reader and the --tag report.
#include "music/tag_report.h"
#include "music/track_tag.h"
#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file per process, so parallel fuzzing jobs do not trample each other.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("fuzz-track-tag-" + std::to_string(getpid()) + ".mp3");
    static const std::u16string device = DevicePathFromHost(file);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    int result = ReadTrackTag(device.c_str());
    if (result == 3 && (g_coverData == nullptr || g_coverSize <= 0))
        __builtin_trap();
    // The report hashes the cover and escapes every text, touching all of both.
    FormatTagReport(file.string(), result);
    ReleaseCoverData();
    return 0;
}
