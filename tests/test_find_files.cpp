#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

namespace {

void Touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

// Every entry a search reports, name -> attributes; fails the test on a repeated name.
std::map<std::string, DWORD> Enumerate(const fs::path& folder, const std::u16string& pattern) {
    std::u16string device = DevicePathFromHost(folder) + u"\\" + pattern;
    std::map<std::string, DWORD> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(device.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        bool fresh = found.emplace(WideToUtf8(data.cFileName), data.dwFileAttributes).second;
        EXPECT_TRUE(fresh) << WideToUtf8(data.cFileName);
    } while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return found;
}

std::vector<std::string> Names(const std::map<std::string, DWORD>& found) {
    std::vector<std::string> names;
    for (const auto& [name, attributes] : found)
        names.push_back(name);
    return names;
}

} // namespace

TEST(FindFiles, PatternsMatchWithoutRegardToCase) {
    test::TempDir dir;
    for (const char* name : {"song.mp3", "LOUD.MP3", "mixed.Mp3", "mp3", "x.mp3x", "a.mp3.bak",
                             "Ärger.txt", "ärger2.txt", "lied.ÄX"})
        Touch(dir.path() / name);
    fs::create_directory(dir.path() / "folder.mp3");

    struct Case {
        std::u16string pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {u"*",
         {"song.mp3", "LOUD.MP3", "mixed.Mp3", "mp3", "x.mp3x", "a.mp3.bak", "Ärger.txt",
          "ärger2.txt", "lied.ÄX", "folder.mp3"}},
        {u"*.mp3", {"song.mp3", "LOUD.MP3", "mixed.Mp3", "folder.mp3"}},
        {u"*.MP3", {"song.mp3", "LOUD.MP3", "mixed.Mp3", "folder.mp3"}},
        {u"?ong.mp3", {"song.mp3"}},
        {u"*.mp3*", {"song.mp3", "LOUD.MP3", "mixed.Mp3", "x.mp3x", "a.mp3.bak", "folder.mp3"}},
        {u"ä*", {"Ärger.txt", "ärger2.txt"}},
        {u"*.TXT", {"Ärger.txt", "ärger2.txt"}},
        {u"*.äx", {"lied.ÄX"}},
        {u"SONG.MP3", {"song.mp3"}},
        {u"*.ogg", {}},
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Names(Enumerate(dir.path(), c.pattern)), UnorderedElementsAreArray(c.names))
            << WideToUtf8(c.pattern);

    auto all = Enumerate(dir.path(), u"*");
    EXPECT_EQ(all["folder.mp3"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(all["song.mp3"], FILE_ATTRIBUTE_NORMAL);
}

TEST(FindFiles, NothingToReportIsAnInvalidHandleWithTheReason) {
    test::TempDir dir;
    Touch(dir.path() / "file.mp3");
    fs::create_directory(dir.path() / "empty");
    struct Case {
        fs::path folder;
        std::u16string pattern;
        DWORD error;
    };
    const Case cases[] = {
        {dir.path() / "empty", u"*", ERROR_FILE_NOT_FOUND}, // no "." or ".."
        {dir.path(), u"*.wav", ERROR_FILE_NOT_FOUND},
        {dir.path() / "missing", u"*", ERROR_PATH_NOT_FOUND},
        {dir.path() / "file.mp3", u"*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::u16string pattern = DevicePathFromHost(c.folder) + u"\\" + c.pattern;
        WIN32_FIND_DATAW data;
        data.cFileName[0] = u'#';
        SetLastError(0);
        EXPECT_EQ(FindFirstFileW(pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.folder;
        EXPECT_EQ(GetLastError(), c.error) << c.folder;
        EXPECT_EQ(data.cFileName[0], u'#');
    }
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(u"relative\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// A device path built from a reported name must name the same host file, so names that
// cannot make the round trip are left out.
TEST(FindFiles, NamesWithoutAFaithfulDevicePathAreLeftOut) {
    test::TempDir dir;
    Touch(dir.path() / "good.mp3");
    Touch(dir.path() / "노래.mp3");
    Touch(dir.path() / "bad\xff.mp3");
    Touch(dir.path() / "back\\slash.mp3");
    EXPECT_THAT(Names(Enumerate(dir.path(), u"*")),
                UnorderedElementsAreArray({"good.mp3", "노래.mp3"}));
}

TEST(FindFiles, LinksAreFollowedExceptBackOntoThePath) {
    test::TempDir dir;
    fs::path root = dir.path() / "music";
    fs::create_directories(root / "sub");
    fs::create_directories(dir.path() / "elsewhere");
    Touch(dir.path() / "elsewhere" / "real.mp3");
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "linked-folder");
    fs::create_symlink(dir.path() / "elsewhere" / "real.mp3", root / "linked.mp3");
    fs::create_symlink(root / "nowhere", root / "dangling.mp3");
    ASSERT_EQ(mkfifo((root / "pipe.mp3").c_str(), 0600), 0);
    // Each of these leads back to a folder on the way to the one enumerated.
    fs::create_directory_symlink(".", root / "self");
    fs::create_directory_symlink("..", root / "parent");
    fs::create_directory_symlink(dir.path(), root / "top");
    fs::create_directory_symlink("..", root / "sub" / "up");
    fs::create_directory_symlink("../..", root / "sub" / "upup");
    fs::create_directory_symlink(root / "sub", root / "sub-again");

    auto top = Enumerate(root, u"*");
    EXPECT_THAT(Names(top),
                UnorderedElementsAreArray({"sub", "linked-folder", "linked.mp3", "sub-again"}));
    EXPECT_EQ(top["linked-folder"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(top["sub-again"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(top["linked.mp3"], FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(Enumerate(root / "sub", u"*").empty());
    // Reached through the link, "sub" is the folder enumerated, so its links still lead back.
    EXPECT_TRUE(Enumerate(root / "sub-again", u"*").empty());
    EXPECT_THAT(Names(Enumerate(root / "linked-folder", u"*")),
                UnorderedElementsAreArray({"real.mp3"}));
}
