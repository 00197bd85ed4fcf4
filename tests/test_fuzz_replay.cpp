// Replays every fuzz target's seed corpus and saved crash inputs through the target's own
// function, so that what once broke a parser stays mended.
#include "fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ties a fuzz function to the folder name its inputs are stored under; a function without a row
// here is not replayed.
struct Target {
    const char* name; // the folder under corpus/ and crashers/
    int (*run)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {{"track_tag", fuzz::TrackTag},
                           {"track_tag_file", fuzz::TrackTagFile},
                           {"imaging", fuzz::Imaging},
                           {"bitmap_file", fuzz::BitmapFile},
                           {"reference_frame", fuzz::ReferenceFrame}};

// The pointer refers into kTargets, which lives as long as the program.
struct Input {
    const Target* target;
    fs::path file;
};

// gtest finds this by argument-dependent lookup and prints the path instead of the raw bytes of
// the struct.
void PrintTo(const Input& input, std::ostream* out) {
    *out << input.file.string();
}

std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    for (const Target& target : kTargets) {
        std::vector<fs::path> files;
        for (const char* kind : {"corpus", "crashers"}) {
            fs::path dir = fs::path(QUILLORY_SOURCE_DIR) / "tests/fuzz" / kind / target.name;
            // With an error code, a folder that does not exist yields an empty range instead of
            // throwing, so a target without crashers needs no placeholder.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(dir, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        }
        // Directory order is unspecified; sorting keeps the test order the same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            inputs.push_back({&target, file});
    }
    return inputs;
}

class FuzzInput : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzInput, RunsWithoutHarm) {
    std::ifstream in(GetParam().file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Stream buffer iterators leave the stream's state alone, so this fails for a file that could
    // not be opened and lets a truly empty one through.
    ASSERT_FALSE(bytes.empty() && !in) << GetParam().file;
    // A heap block of exactly the input's size, so that a read past its end is caught.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    EXPECT_EQ(GetParam().target->run(exact.get(), bytes.size()), 0);
}

// gtest takes just letters, digits and underscores in names, so "a-1.bin" in the track_tag corpus
// becomes "track_tag_corpus_a_1_bin". Names must be unique, so files in one folder have to differ
// in more than punctuation.
std::string InputName(const ::testing::TestParamInfo<Input>& info) {
    std::string name = std::string(info.param.target->name) + "_" +
                       info.param.file.parent_path().parent_path().filename().string() + "_" +
                       info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The folders are read when the tests are registered at run time, so a newly added input becomes a
// test without a rebuild.
INSTANTIATE_TEST_SUITE_P(Replay, FuzzInput, ::testing::ValuesIn(Inputs()), InputName);

} // namespace
