#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

namespace {

// The temporary stream closes at the end of the statement, so the file is complete before the next
// step looks at it. An existing file is truncated and rewritten.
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
        std::string name = WideToHostBytes(data.cFileName);
        bool fresh = found.emplace(name, data.dwFileAttributes).second;
        EXPECT_TRUE(fresh) << name;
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
    TempFolder dir;
    // "mp3" has no dot, and "x.mp3x" and "a.mp3.bak" carry ".mp3" before their end, so none of
    // them may match "*.mp3". The umlaut names check that case folding goes beyond ASCII.
    for (const char* name : {"song.mp3", "LOUD.MP3", "mixed.Mp3", "mp3", "x.mp3x", "a.mp3.bak",
                             "Ärger.txt", "ärger2.txt", "lied.ÄX"})
        Touch(dir.path() / name);
    // A folder is matched by its name just as a file is, so "*.mp3" must report this one too.
    fs::create_directory(dir.path() / "folder.mp3");

    struct Case {
        std::u16string pattern;
        std::vector<std::string> names;
    };
    // The link's target is shared, so the case that creates it comes last.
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
    // Indexing the map with a missing name would insert zero, which equals neither attribute, so a
    // lost entry fails here as well.
    EXPECT_EQ(all["folder.mp3"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(all["song.mp3"], FILE_ATTRIBUTE_NORMAL);
}

TEST(FindFiles, NothingToReportIsAnInvalidHandleWithTheReason) {
    TempFolder dir;
    Touch(dir.path() / "file.mp3");
    fs::create_directory(dir.path() / "empty");
    struct Case {
        fs::path folder;
        std::u16string pattern;
        DWORD error;
    };
    // The link's target is shared, so the case that creates it comes last.
    const Case cases[] = {
        {dir.path() / "empty", u"*", ERROR_FILE_NOT_FOUND}, // no "." or ".."
        {dir.path(), u"*.wav", ERROR_FILE_NOT_FOUND},
        {dir.path() / "missing", u"*", ERROR_PATH_NOT_FOUND},
        {dir.path() / "file.mp3", u"*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::u16string pattern = DevicePathFromHost(c.folder) + u"\\" + c.pattern;
        WIN32_FIND_DATAW data;
        // A marker in the caller's buffer: a search that fails must leave it as it was.
        data.cFileName[0] = u'#';
        // Clearing the error first shows that the code read afterwards was set by this call and
        // not left from the previous case.
        SetLastError(0);
        EXPECT_EQ(FindFirstFileW(pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.folder;
        EXPECT_EQ(GetLastError(), c.error) << c.folder;
        EXPECT_EQ(data.cFileName[0], u'#');
    }
    WIN32_FIND_DATAW data;
    // A path that is not absolute, a null path and an invalid handle must each be turned down; no
    // particular error code is expected of them.
    EXPECT_EQ(FindFirstFileW(u"relative\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// A device path built from a reported name must name the same host file: a name that is not
// UTF-8 keeps its bytes, and only a name holding a backslash, which no device path can give, is
// left out, and counted.
TEST(FindFiles, EveryReportedNameLeadsBackToItsFile) {
    TempFolder dir;
    const std::vector<std::string> names = {"good.mp3",    "노래.mp3",     "bad\xff.mp3",
                                            "Caf\xe9.mp3", "bad\xc3(.txt", "\xb3\xeb\xb7\xa1.mp3"};
    for (const std::string& name : names)
        std::ofstream(dir.path() / name) << name;
    Touch(dir.path() / "back\\slash.mp3");
    TakeFindLeftOut();
    EXPECT_THAT(Names(Enumerate(dir.path(), u"*")), UnorderedElementsAreArray(names));
    FIND_LEFT_OUT left = TakeFindLeftOut();
    EXPECT_EQ(left.backslash, 1);
    EXPECT_EQ(left.longName, 0);
    EXPECT_EQ(left.notFileOrFolder, 0);
    EXPECT_EQ(TakeFindLeftOut().backslash, 0);
    for (const std::string& name : names) {
        std::u16string device = DevicePathFromHost(dir.path()) + u"\\" + HostBytesToWide(name);
        EXPECT_EQ(HostPathFromDevice(device.c_str()), dir.path() / name);
        std::FILE* file = OpenDeviceFile(device.c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        char read[64] = {};
        EXPECT_EQ(std::fread(read, 1, sizeof read, file), name.size());
        EXPECT_EQ(std::string(read, name.size()), name);
        std::fclose(file);
    }
}

// Links are reported as what they lead to, even back up the path: a walk keeps to each folder
// once by its identity, which is the same whatever path leads to it.
TEST(FindFiles, LinksAreReportedAsWhatTheyLeadTo) {
    TempFolder dir;
    fs::path root = dir.path() / "music";
    fs::create_directories(root / "sub");
    fs::create_directories(dir.path() / "elsewhere");
    Touch(dir.path() / "elsewhere" / "real.mp3");
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "linked-folder");
    fs::create_symlink(dir.path() / "elsewhere" / "real.mp3", root / "linked.mp3");
    fs::create_symlink(root / "nowhere", root / "dangling.mp3");
    ASSERT_EQ(mkfifo((root / "pipe.mp3").c_str(), 0600), 0);
    // The relative target is resolved from the folder holding the link, so "parent" leads to the
    // temporary folder and following it makes a loop through "music".
    fs::create_directory_symlink("..", root / "parent");
    fs::create_directory_symlink(root / "sub", root / "sub-again");

    TakeFindLeftOut();
    auto top = Enumerate(root, u"*");
    EXPECT_THAT(Names(top), UnorderedElementsAreArray(
                                {"sub", "linked-folder", "linked.mp3", "parent", "sub-again"}));
    EXPECT_EQ(top["linked-folder"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(top["parent"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(top["linked.mp3"], FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(TakeFindLeftOut().notFileOrFolder, 2); // the pipe and the dangling link

    FOLDER_ID sub, again, parent, above;
    ASSERT_TRUE(GetFolderId(DevicePathFromHost(root / "sub").c_str(), &sub));
    ASSERT_TRUE(GetFolderId(DevicePathFromHost(root / "sub-again").c_str(), &again));
    ASSERT_TRUE(GetFolderId(DevicePathFromHost(root / "parent").c_str(), &parent));
    ASSERT_TRUE(GetFolderId(DevicePathFromHost(dir.path()).c_str(), &above));
    EXPECT_EQ(sub, again);
    EXPECT_EQ(parent, above);
    EXPECT_FALSE(sub == above);
    // A link to a file has no folder identity, nor has a missing path. Both calls may write to
    // sub, which is not compared again.
    EXPECT_FALSE(GetFolderId(DevicePathFromHost(root / "linked.mp3").c_str(), &sub));
    EXPECT_FALSE(GetFolderId(DevicePathFromHost(root / "missing").c_str(), &sub));
    // Nearest first, index 0 is "music" and index 1 the temporary folder; the third entry at least
    // is whatever holds that.
    std::vector<FOLDER_ID> up = GetFolderIdsAbove(DevicePathFromHost(root / "sub").c_str());
    ASSERT_GE(up.size(), 3u);
    EXPECT_EQ(up[1], above);
    EXPECT_TRUE(MatchesFindPattern(u"Song.MP3", u"*.mp3"));
    EXPECT_TRUE(MatchesFindPattern(u"\u00C4.\u00E4x", u"*.\u00C4X"));
    EXPECT_FALSE(MatchesFindPattern(u"Song.mp3x", u"*.mp3"));
    // The question mark takes exactly one character, here "a", and the star takes the rest after
    // the dot.
    EXPECT_TRUE(MatchesFindPattern(u"a.b", u"?.*"));
}

// Searches on one folder follow one another closely, and each must see the folder as it is
// now, however recently the previous one listed it.
TEST(FindFiles, SearchesSeeTheFolderAsItIsNow) {
    TempFolder dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);

    // Changed within moments of being listed.
    fs::path fresh = dir.path() / "fresh";
    // No pause separates the listing from the next change, so both may carry the same timestamp;
    // the second search must still find b.mp3.
    fs::create_directory(fresh);
    Touch(fresh / "a.mp3");
    EXPECT_THAT(Names(Enumerate(fresh, u"*")), UnorderedElementsAreArray({"a.mp3"}));
    Touch(fresh / "b.mp3");
    EXPECT_THAT(Names(Enumerate(fresh, u"*.mp3")), UnorderedElementsAreArray({"a.mp3", "b.mp3"}));

    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        std::map<std::string, DWORD> after;
    };
    constexpr DWORD file = FILE_ATTRIBUTE_NORMAL;
    constexpr DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
    // link.mp3 is absent because its target does not exist yet and a dangling link is left out.
    const std::map<std::string, DWORD> before = {{"a.mp3", file}, {"b.wav", file}, {"sub", folder}};
    // The link's target is shared, so the case that creates it comes last.
    const Case cases[] = {
        {"file added",
         [](const fs::path& f) { Touch(f / "c.mp3"); },
         {{"a.mp3", file}, {"b.wav", file}, {"sub", folder}, {"c.mp3", file}}},
        {"file removed",
         [](const fs::path& f) { fs::remove(f / "a.mp3"); },
         {{"b.wav", file}, {"sub", folder}}},
        {"file renamed",
         [](const fs::path& f) { fs::rename(f / "a.mp3", f / "z.mp3"); },
         {{"z.mp3", file}, {"b.wav", file}, {"sub", folder}}},
        {"file replaced by a folder",
         [](const fs::path& f) {
             fs::remove(f / "b.wav");
             fs::create_directory(f / "b.wav");
         },
         {{"a.mp3", file}, {"b.wav", folder}, {"sub", folder}}},
        {"modification time put back",
         [](const fs::path& f) {
             // With the folder's old times restored, its modification time alone no longer shows
             // that c.mp3 was added.
             struct stat old;
             ASSERT_EQ(stat(f.c_str(), &old), 0);
             Touch(f / "c.mp3");
             const timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         {{"a.mp3", file}, {"b.wav", file}, {"sub", folder}, {"c.mp3", file}}},
        {"folder replaced",
         [](const fs::path& f) {
             // The new folder is built beside the old one and moved into its place, so the same
             // path now leads to a different folder. The old one goes first because a rename
             // cannot replace a folder that has contents.
             fs::path other = f.string() + "-other";
             fs::create_directory(other);
             Touch(other / "x.mp3");
             fs::remove_all(f);
             fs::rename(other, f);
         },
         {{"x.mp3", file}}},
        {"link target created",
         [&](const fs::path&) { Touch(elsewhere / "target.mp3"); },
         {{"a.mp3", file}, {"b.wav", file}, {"sub", folder}, {"link.mp3", file}}},
    };
    // All folders are prepared before the pause, so one wait serves all the cases.
    std::vector<fs::path> folders;
    for (const Case& c : cases) {
        fs::path f = dir.path() / c.change;
        fs::create_directories(f / "sub");
        Touch(f / "a.mp3");
        Touch(f / "b.wav");
        fs::create_symlink(elsewhere / "target.mp3", f / "link.mp3");
        folders.push_back(f);
    }
    // Long enough for every clock that stamps these folders to have moved on.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A filtered search goes first, so the full search after it would show if just the
        // matching names had been remembered.
        EXPECT_THAT(Names(Enumerate(folders[i], u"*.mp3")), UnorderedElementsAreArray({"a.mp3"}))
            << c.change;
        EXPECT_EQ(Enumerate(folders[i], u"*"), before) << c.change;
        c.apply(folders[i]);
        EXPECT_EQ(Enumerate(folders[i], u"*"), c.after) << c.change;
    }
}

TEST(FindFiles, AFolderOfLongNamesIsListedWhole) {
    TempFolder dir;
    // More names than one listing holds: the rest is read as the search goes.
    std::vector<std::string> all, music;
    // Names are 245 to 248 bytes long, inside the usual 255-byte limit. Each third one, starting
    // with 0, is a .txt, which gives 834 of them and 1666 .mp3 files.
    for (int i = 0; i < 2500; ++i) {
        std::string name = std::to_string(i) + std::string(240, 'n') + (i % 3 ? ".mp3" : ".txt");
        Touch(dir.path() / name);
        all.push_back(name);
        if (i % 3)
            music.push_back(name);
    }
    EXPECT_THAT(Names(Enumerate(dir.path(), u"*")), UnorderedElementsAreArray(all));
    EXPECT_THAT(Names(Enumerate(dir.path(), u"*.MP3")), UnorderedElementsAreArray(music));
}
