// Replays the fuzz corpus and every saved crash input through the tag reader.
#include "music/tag_report.h"
#include "music/track_tag.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A folder that can't be opened adds no inputs: with the error code given, the iterator doesn't
// throw and starts at its end.
std::vector<std::filesystem::path> FuzzInputs() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"corpus", "crashers"}) {
        std::filesystem::path dir =
            std::filesystem::path(QUILLORY_SOURCE_DIR) / "tests/fuzz" / folder;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the order of the tests the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(FuzzReplay, ReadsWithoutHarm) {
    const std::filesystem::path& file = GetParam();
    int result = ReadTrackTag(DevicePathFromHost(file).c_str());
    // Even a damaged tag must give 1 or 3, and 3 exactly when a cover with at least one byte is
    // left in the globals.
    EXPECT_TRUE(result == 1 || result == 3) << file;
    EXPECT_EQ(result == 3, g_coverData != nullptr && g_coverSize > 0) << file;
    FormatTagReport(file.string(), result);
    ReleaseCoverData();
}

// Test names may hold only letters, digits and underscores: corpus/a-1.mp3 becomes corpus_a_1_mp3.
std::string InputName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
    std::string name =
        info.param.parent_path().filename().string() + "_" + info.param.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, ::testing::ValuesIn(FuzzInputs()), InputName);

} // namespace
