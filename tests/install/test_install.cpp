// The program as a user installs it: `cmake --install` into a temporary prefix, and the Debian
// package made by tools/package.sh, unpacked. Each runs from another folder with its data found
// where it was installed, and with no system-wide installation able to stand in for it.
#include "demos/frame_name.h"
#include "launcher/resources.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using test::ReadText;

namespace fs = std::filesystem;

const char* const kMusicFolder = "[멜론 인기가요] 7월21일짜 - 태그,가사완벽 (192kb)[";

// Splits at any of `separators`, dropping empty pieces.
std::vector<std::string> Split(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

using test::Lines;

// The sizes the menu's icon is drawn at, and where the package puts each.
const int kIconSizes[] = {48, 256};

std::string IconPath(int size) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return "./usr/share/icons/hicolor/" + folder + "/apps/quillory.png";
}

// Runs from a folder of its own, with HOME and the XDG data folders pointing at an empty
// folder and no storage card chosen, so only what was installed can be found.
class Elsewhere : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(cwd_.path());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            setenv(name, empty_.path().c_str(), 1);
        unsetenv("QUILLORY_STORAGE_CARD");
    }
    void TearDown() override { fs::current_path(previous_); }

    // The default run: Demo32 to its end, its floor and particles textured.
    void ExpectTexturedFountain(const fs::path& program) {
        TempFolder capture;
        test::RunResult result =
            test::RunQuillory({"--headless", "--no-sleep", "--capture", capture.path().string(),
                               "--capture-frames", "last"},
                              {}, program.string());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "end\\n");
        // A missing picture would be named here.
        EXPECT_EQ(result.err, "");
        test::Image last = test::ReadPng(capture.path() / FrameFileName(32, 499));
        ASSERT_FALSE(last.empty());
        // The floor's grey tiles fill the bottom third; glowing particles rise in the top half.
        // Without the pictures both are black.
        int floorTexels = 0, bright = 0;
        for (int y = 0; y < last.height; ++y) {
            for (int x = 0; x < last.width; ++x) {
                const std::uint8_t* p = last.AtGl(x, y);
                int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
                if (y < last.height / 3 && p[0] + p[1] + p[2] > 300 && high - low < 40)
                    ++floorTexels;
                if (y > last.height / 2 && p[0] > 200 && p[1] > 100)
                    ++bright;
            }
        }
        EXPECT_GT(floorTexels, last.width * (last.height / 3) / 2);
        EXPECT_GT(bright, 50);
    }

    // Demo29 shows the sample card's covers: bright colours, where a card without music would
    // give only the grey stand-in picture.
    void ExpectSampleCovers(const fs::path& program) {
        TempFolder capture;
        test::RunResult result =
            test::RunQuillory({"--headless", "--no-sleep", "--demo", "29", "--capture",
                               capture.path().string(), "--capture-frames", "0"},
                              {}, program.string());
        ASSERT_EQ(result.status, 0) << result.err;
        test::Image first = test::ReadPng(capture.path() / FrameFileName(29, 0));
        ASSERT_FALSE(first.empty());
        int colourful = 0;
        for (std::size_t i = 0; i + 2 < first.rgb.size(); i += 3) {
            auto [low, high] = std::minmax({first.rgb[i], first.rgb[i + 1], first.rgb[i + 2]});
            if (high - low > 80)
                ++colourful;
        }
        EXPECT_GT(colourful, 10000);
    }

    TempFolder cwd_, empty_;
    fs::path previous_;
};

class InstalledPrefix : public Elsewhere {
  protected:
    void SetUp() override {
        Elsewhere::SetUp();
        test::RunResult install =
            test::Run({QUILLORY_CMAKE, "--install", QUILLORY_BUILD_DIR, "--prefix", prefix()});
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }
    fs::path prefix() const { return root_.path() / "prefix"; }
    fs::path program() const { return prefix() / "bin" / "quillory"; }
    fs::path data() const { return prefix() / "share" / "quillory"; }

    TempFolder root_;
};

TEST_F(InstalledPrefix, ProgramDataAndManualPageInTheirFolders) {
    for (const fs::path& file :
         {program(), prefix() / "lib" / "quillory" / "quillory-graphics.so", data() / "star.bmp",
          data() / "002.jpg", data() / "SD Card" / "saflag.bmp", data() / "SD Card" / "001.jpg",
          data() / "SD Card" / kMusicFolder, data() / "expectations" / "softpipe.txt",
          prefix() / "share" / "man" / "man1" / "quillory.1.gz",
          prefix() / "share" / "applications" / "quillory.desktop",
          prefix() / "share" / "icons" / "hicolor" / "48x48" / "apps" / "quillory.png"})
        EXPECT_TRUE(fs::exists(file)) << file;
    // Nothing but the program in bin/.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix() / "bin"), fs::directory_iterator()), 1);
}

TEST_F(InstalledPrefix, StartUpDemoFindsItsPictures) {
    ExpectTexturedFountain(program());
}

TEST_F(InstalledPrefix, CoverDemoFindsTheSampleCard) {
    ExpectSampleCovers(program());
}

// A user checks the driver of the machine the program is installed on.
TEST_F(InstalledPrefix, ValidatesAgainstTheInstalledReferences) {
    test::RunResult result =
        test::RunQuillory({"--validate", "--headless", "--demo", "3"}, {}, program().string());
    EXPECT_EQ(result.status, 0) << result.err;
    // After the header that names the driver and its EGL configuration.
    EXPECT_EQ(result.out.rfind("renderer: ", 0), 0u) << result.out;
    EXPECT_TRUE(test::BeforeRunnerLine(result.out).ends_with("\nDemo03 ok\n1 ok, 0 failed\n"))
        << result.out;
}

TEST_F(InstalledPrefix, DataFoundInTheXdgDataFolders) {
    // The data moved out of the prefix into the second of two XDG data folders.
    fs::path xdg = root_.path() / "xdg";
    fs::create_directories(xdg);
    fs::rename(data(), xdg / "quillory");
    setenv("XDG_DATA_DIRS", (empty_.path().string() + ":" + xdg.string()).c_str(), 1);
    ExpectSampleCovers(program());
}

TEST_F(InstalledPrefix, TagAndScanReadTheInstalledCard) {
    fs::path music = data() / "SD Card" / kMusicFolder;
    test::RunResult scan = test::RunQuillory({"--scan", music.string()}, {}, program().string());
    ASSERT_EQ(scan.status, 0) << scan.err;
    std::vector<std::string> tracks = Lines(scan.out);
    // Every music file of the card, sub-folders included, and nothing else.
    std::set<std::string> expected;
    for (const auto& entry : fs::recursive_directory_iterator(music)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() &&
            std::set<std::string>{".mp3", ".wma", ".ogg", ".flac", ".wav"}.count(extension))
            expected.insert(entry.path().string());
    }
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(std::set<std::string>(tracks.begin(), tracks.end()), expected);
    EXPECT_EQ(tracks.size(), expected.size());

    std::vector<std::string> args = {"--tag"};
    args.insert(args.end(), tracks.begin(), tracks.end());
    test::RunResult tags = test::RunQuillory(args, {}, program().string());
    ASSERT_EQ(tags.status, 0) << tags.err;
    std::vector<std::string> lines = Lines(tags.out);
    ASSERT_EQ(lines.size(), tracks.size());
    int withCover = 0;
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.find("\"result\":1,") != std::string::npos ||
                    line.find("\"result\":3,") != std::string::npos)
            << line;
        withCover += line.find("\"result\":3,") != std::string::npos;
    }
    EXPECT_GT(withCover, 0);
}

// The package tools/package.sh left in the build folder. Skipped without dpkg-deb, without a
// package, or with a package older than the program (made before the last build).
class Package : public Elsewhere {
  protected:
    void SetUp() override {
        Elsewhere::SetUp();
        if (!test::InPath("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not available";
        for (const auto& entry : fs::directory_iterator(QUILLORY_BUILD_DIR)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("quillory_") && name.ends_with(".deb"))
                deb_ = entry.path();
        }
        if (deb_.empty())
            GTEST_SKIP() << "no package in the build folder: run tools/package.sh";
        if (fs::last_write_time(deb_) < fs::last_write_time(QUILLORY_BINARY))
            GTEST_SKIP() << deb_ << " is older than the program: run tools/package.sh";
    }

    fs::path deb_;
};

TEST_F(Package, DependsOnTheRuntimeLibrariesAndAHangulFont) {
    test::RunResult fields = test::Run({"dpkg-deb", "-f", deb_, "Depends"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    const std::string& depends = fields.out;
    std::set<std::string> names;
    // "name (>= version)" items, alternatives split at "|".
    for (const std::string& item : Split(depends, ",|\n"))
        if (auto words = Split(item, " "); !words.empty())
            names.insert(words[0]);
    for (const char* needed :
         {"libegl1", "libegl-mesa0", "libgles1", "libgl1-mesa-dri", "libjpeg62-turbo",
          "libpng16-16", "libfreetype6", "libfontconfig1", "libx11-6", "fonts-nanum"})
        EXPECT_TRUE(names.count(needed)) << needed << " missing from: " << depends;
}

TEST_F(Package, HoldsTheProgramItsDataAndManualPage) {
    test::RunResult contents = test::Run({"dpkg-deb", "-c", deb_});
    ASSERT_EQ(contents.status, 0) << contents.err;
    const std::string& listing = contents.out;
    std::set<std::string> files;
    // "mode owner size date time path", the path possibly holding spaces.
    for (const std::string& line : Lines(listing)) {
        std::size_t at = 0;
        for (int field = 0; field < 5 && at != std::string::npos; ++field)
            at = line.find_first_not_of(' ', line.find(' ', at));
        ASSERT_NE(at, std::string::npos) << line;
        if (line[0] == 'd')
            continue;
        std::string path = line.substr(at);
        files.insert(path);
        EXPECT_TRUE(path == "./usr/bin/quillory" ||
                    path == "./usr/lib/quillory/quillory-graphics.so" ||
                    path.starts_with("./usr/share/quillory/") ||
                    path == "./usr/share/man/man1/quillory.1.gz" ||
                    path == "./usr/share/applications/quillory.desktop" ||
                    path.starts_with("./usr/share/icons/hicolor/"))
            << "unexpected file " << path;
    }
    // The program and its graphics module, the start-up demo's pictures, every file of the sample
    // card, the reference frames, the drivers' known failures and the launcher's previews; the
    // menu entry and its icon.
    std::set<std::string> expected = {"./usr/bin/quillory",
                                      "./usr/lib/quillory/quillory-graphics.so",
                                      "./usr/share/man/man1/quillory.1.gz",
                                      "./usr/share/quillory/star.bmp",
                                      "./usr/share/quillory/002.jpg",
                                      "./usr/share/applications/quillory.desktop"};
    for (int size : kIconSizes)
        expected.insert(IconPath(size));
    fs::path card = fs::path(QUILLORY_BUILD_DIR) / "bin" / "SD Card";
    for (const auto& file : fs::recursive_directory_iterator(card))
        if (file.is_regular_file())
            expected.insert("./usr/share/quillory/SD Card/" +
                            file.path().lexically_relative(card).string());
    for (const auto& file :
         fs::directory_iterator(fs::path(QUILLORY_SOURCE_DIR) / "data" / "references"))
        expected.insert("./usr/share/quillory/references/" + file.path().filename().string());
    for (const char* folder : {"previews", "expectations"})
        for (const auto& file :
             fs::directory_iterator(fs::path(QUILLORY_SOURCE_DIR) / "data" / folder))
            expected.insert(std::string("./usr/share/quillory/") + folder + "/" +
                            file.path().filename().string());
    EXPECT_EQ(files, expected);
}

// The menu entry passes the desktop's own check and starts the launcher window with every demo;
// its icon, at each size, is the window's icon drawn at that size.
TEST_F(Package, ItsMenuEntryValidatesAndShowsTheLaunchersIcon) {
    TempFolder unpacked;
    test::RunResult unpack = test::Run({"dpkg-deb", "-x", deb_, unpacked.path()});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    fs::path entry = unpacked.path() / "usr" / "share" / "applications" / "quillory.desktop";
    ASSERT_TRUE(fs::exists(entry));
    std::vector<std::string> lines = Lines(ReadText(entry));
    for (const char* line : {"Exec=quillory --interactive --enable-all", "Icon=quillory",
                             "Type=Application", "Terminal=false"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    if (test::InPath("desktop-file-validate")) {
        test::RunResult check = test::Run({"desktop-file-validate", entry.string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.out + check.err, "");
    } else {
        ADD_FAILURE() << "desktop-file-validate is missing: tools/install-deps.sh installs it";
    }
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        test::Image icon = test::ReadPng(unpacked.path() / IconPath(size));
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        std::vector<std::uint8_t> drawn(static_cast<std::size_t>(size) * size * 3);
        DrawFountainIcon(drawn.data(), size, 24);
        EXPECT_TRUE(icon.rgb == drawn);
    }
    // The window's own 48-pixel icon is the same drawing.
    DrawLauncherIcon();
    const IconImage& window = g_launcherIcon.images[2];
    ASSERT_EQ(window.size, 48);
    ASSERT_EQ(window.bitsPerPixel, 24);
    std::vector<std::uint8_t> drawn(48 * 48 * 3);
    DrawFountainIcon(drawn.data(), 48, 24);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), window.rgb));
}

TEST_F(Package, UnpackedRunsFromElsewhere) {
    TempFolder unpacked;
    test::RunResult unpack = test::Run({"dpkg-deb", "-x", deb_, unpacked.path()});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    fs::path program = unpacked.path() / "usr" / "bin" / "quillory";
    ExpectTexturedFountain(program);
    ExpectSampleCovers(program);
}

TEST(Manual, DocumentsEveryOptionOfHelpAndTheProgramsVersion) {
    test::RunResult help = test::RunQuillory({"--help"});
    ASSERT_EQ(help.status, 0);
    // The options are the words that open --help's indented lines, "--help, --version" both.
    std::set<std::string> options;
    for (const std::string& text : Lines(help.out)) {
        if (!text.starts_with("  --"))
            continue;
        auto words = Split(text, " ");
        options.insert(Split(words[0], ",")[0]);
        if (words[0].ends_with(",") && words.size() > 1)
            options.insert(words[1]);
    }
    ASSERT_GT(options.size(), 10u);
    // The page as the build writes it, with the options the option table gives.
    std::string page = ReadText(fs::path(QUILLORY_BUILD_DIR) / "packaging" / "quillory.1");
    std::string readme = ReadText(fs::path(QUILLORY_SOURCE_DIR) / "README.md");
    // The page writes each hyphen of an option as \- and opens its entry with .B or .BI.
    std::set<std::string> entries;
    for (const std::string& text : Lines(page)) {
        for (std::string macro : {".B ", ".BI "}) {
            if (text.starts_with(macro)) {
                std::string rest = text.substr(macro.size());
                std::string word = rest.substr(0, rest.find(' '));
                std::string option;
                for (char c : word)
                    if (c != '\\')
                        option += c;
                entries.insert(option);
            }
        }
    }
    for (const std::string& option : options) {
        EXPECT_TRUE(entries.count(option)) << option << " has no entry in the manual page";
        EXPECT_NE(readme.find("`" + option), std::string::npos)
            << option << " is not in the README";
    }

    test::RunResult version = test::RunQuillory({"--version"});
    ASSERT_EQ(version.status, 0);
    ASSERT_TRUE(version.out.starts_with("quillory "));
    std::string number = version.out.substr(9, version.out.find('\n') - 9);
    EXPECT_NE(page.find("\"Quillory " + number + "\""), std::string::npos)
        << "the manual page is not of version " << number;
}

} // namespace
