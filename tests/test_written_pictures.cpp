// Every kind of picture the program writes, read as strictly as careful readers read them: its
// captures, the gallery, validation's results with failing frames, the references; and the
// pictures it ships and reads. First, that the strict reading catches what it is there for.
#include "platform/png_file.h"
#include "support/strict_png.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 |
           static_cast<std::uint8_t>(bytes[at + 3]);
}

// Where the first chunk of this type starts (its length field); npos for none.
std::size_t ChunkAt(const std::string& bytes, const std::string& type) {
    for (std::size_t at = 8; at + 12 <= bytes.size(); at += 12 + BigEndian(bytes, at))
        if (bytes.compare(at + 4, 4, type) == 0)
            return at;
    return std::string::npos;
}

struct Damage {
    const char* name;
    void (*apply)(std::string& bytes);
    const char* pngcheckSays;
    const char* libpngSays;
};

const Damage kDamages[] = {
    {"IEND's checksum written as 0",
     [](std::string& bytes) { bytes.replace(bytes.size() - 4, 4, 4, '\0'); },
     "CRC error in chunk IEND", "IEND: CRC error"},
    {"an IDAT checksum a bit off",
     [](std::string& bytes) {
         std::size_t at = ChunkAt(bytes, "IDAT");
         bytes.at(at + 8 + BigEndian(bytes, at)) ^= 1;
     },
     "CRC error in chunk IDAT", "IDAT: CRC error"},
    {"an ancillary chunk with a wrong checksum",
     [](std::string& bytes) {
         bytes.insert(bytes.size() - 12, std::string("\0\0\0\x09tEXtTitle\0abc\0\0\0\0", 21));
     },
     "CRC error in chunk tEXt", "tEXt: CRC error"},
    {"IEND left off", [](std::string& bytes) { bytes.resize(bytes.size() - 12); },
     "doesn't end with an IEND chunk", "Read Error"},
    {"bytes after IEND", [](std::string& bytes) { bytes += "\n\n"; }, "additional data after IEND",
     "bytes after IEND"},
};

TEST(StrictPngCheck, EachReaderFindsTheDamageAWrittenFileCanHave) {
    TempFolder dir;
    const fs::path good = dir.path() / "good.png";
    std::vector<std::uint8_t> rgb(64 * 40 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7 / 5);
    std::string error;
    ASSERT_TRUE(WritePng(good, 64, 40, 3, rgb.data(), 64 * 3, error)) << error;
    EXPECT_EQ(test::PngcheckFaults(good), "");
    EXPECT_EQ(test::LibpngFaults(good), "");
    const std::string bytes = test::ReadText(good);
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::string damaged = bytes;
        damage.apply(damaged);
        const fs::path file = dir.path() / "damaged.png";
        ASSERT_TRUE(test::WriteText(file, damaged));
        EXPECT_NE(test::PngcheckFaults(file).find(damage.pngcheckSays), std::string::npos)
            << test::PngcheckFaults(file);
        EXPECT_NE(test::LibpngFaults(file).find(damage.libpngSays), std::string::npos)
            << test::LibpngFaults(file);
    }
}

// Every PNG under the folder, with what is wrong with each that is not whole.
void ExpectEveryPictureWhole(const fs::path& folder, std::vector<std::string> expected) {
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".png")
            continue;
        ++checked;
        EXPECT_EQ(test::StrictPngFaults(entry.path()), "") << entry.path();
        std::erase(expected, fs::relative(entry.path(), folder).string());
    }
    EXPECT_TRUE(expected.empty()) << "not written: " << testing::PrintToString(expected);
    EXPECT_GT(checked, 0);
}

struct PictureRun {
    const char* name;
    std::vector<std::string> args; // "{out}" stands for the run's output folder
    int status;
    std::vector<std::string> pictures; // some of what it writes there, one of each kind
    const char* drop = nullptr;        // a GL call dropped, so that frames fail
};

void PrintTo(const PictureRun& run, std::ostream* out) {
    *out << run.name;
}

class WrittenPictures : public ::testing::TestWithParam<PictureRun> {};

TEST_P(WrittenPictures, AreWholeToStrictReaders) {
    const PictureRun& run = GetParam();
    TempFolder dir;
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    std::vector<std::string> args;
    for (std::string arg : run.args) {
        if (std::size_t at = arg.find("{out}"); at != std::string::npos)
            arg.replace(at, 5, out.string());
        args.push_back(arg);
    }
    std::vector<std::string> environment;
    if (run.drop)
        environment = {"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY,
                       std::string("QUILLORY_DROP_GL=") + run.drop,
                       // The sanitizers' runtime would insist on coming first.
                       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    test::RunResult result = test::RunQuillory(args, environment);
    ASSERT_EQ(result.status, run.status) << result.out << result.err;
    ExpectEveryPictureWhole(out, run.pictures);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, WrittenPictures,
    ::testing::Values(
        // A demo's second run has names of its own.
        PictureRun{"captures",
                   {"--headless", "--no-sleep", "--demo", "3", "--demo", "32", "--demo", "3",
                    "--frames", "2", "--capture", "{out}"},
                   0,
                   {"demo03-0000.png", "demo32-0001.png", "demo03.2-0000.png"}},
        PictureRun{"gallery",
                   {"--gallery", "{out}/sheet.png", "--demo", "3", "--demo", "13"},
                   0,
                   {"sheet.png"}},
        // Demo13 draws without its texture and fails; Demo23 passes, two frames compared.
        PictureRun{
            "validation_results",
            {"--validate", "--headless", "--demo", "13", "--demo", "23", "--results", "{out}"},
            1,
            {"demo13-0000-got.png", "demo13-0000-ref.png", "demo13-0000-diff.png",
             "demo13-0000-thumb.png", "demo23-0099-thumb.png"},
            "glEnable:0x0DE1"},
        PictureRun{"references",
                   {"--make-references", "{out}", "--demo", "3", "--demo", "23"},
                   0,
                   {"demo03-0000.png", "demo23-0005.png", "demo23-0099.png"}}),
    [](const ::testing::TestParamInfo<PictureRun>& p) { return std::string(p.param.name); });

// The references validation compares with and the launcher's previews, as the program finds
// them; and the gallery the README shows, which the program wrote.
TEST(ShippedPictures, AreWholeToStrictReaders) {
    const fs::path data = fs::path(QUILLORY_SOURCE_DIR) / "data";
    ExpectEveryPictureWhole(data / "references", {"demo01-0000.png"});
    ExpectEveryPictureWhole(data / "previews", {"demo01.png"});
    EXPECT_EQ(test::StrictPngFaults(fs::path(QUILLORY_SOURCE_DIR) / "doc" / "gallery.png"), "");
}

} // namespace
