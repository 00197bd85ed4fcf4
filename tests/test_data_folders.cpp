// Where the program's data is looked for: the folders' order under every setting of the XDG
// variables, and the first folder holding a file winning over later ones.
#include "platform/data_folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(DataFolders, OrderUnderEachEnvironment) {
    struct Case {
        const char* name;
        DataSearchEnvironment environment;
        std::vector<fs::path> expected;
    };
    const Case cases[] = {
        {"nothing set: the XDG defaults",
         {"/opt/q/bin", "/home/u", "", ""},
         {"/opt/q/bin", "/opt/q/share/quillory", "/home/u/.local/share/quillory",
          "/usr/local/share/quillory", "/usr/share/quillory"}},
        {"both XDG variables set, entries kept in order",
         {"/opt/q/bin", "/home/u", "/data/home", "/a:/b/"},
         {"/opt/q/bin", "/opt/q/share/quillory", "/data/home/quillory", "/a/quillory",
          "/b/quillory"}},
        {"relative XDG entries and empty entries ignored",
         {"/opt/q/bin", "/home/u", "rel/home", "rel::/c"},
         {"/opt/q/bin", "/opt/q/share/quillory", "/home/u/.local/share/quillory", "/c/quillory"}},
        {"only colons: the default folders",
         {"/opt/q/bin", "", "", ":::"},
         {"/opt/q/bin", "/opt/q/share/quillory", "/usr/local/share/quillory",
          "/usr/share/quillory"}},
        {"installed under /usr: the prefix's folder is not repeated",
         {"/usr/bin", "/home/u", "", ""},
         {"/usr/bin", "/usr/share/quillory", "/home/u/.local/share/quillory",
          "/usr/local/share/quillory"}},
        {"an entry given again, however it is spelt, counts where it first came",
         {"/opt/q/bin", "", "", "/b:/a:/b/:/a//:/c/../b:/opt/q/bin/../share"},
         {"/opt/q/bin", "/opt/q/share/quillory", "/b/quillory", "/a/quillory"}},
        {"no usable home, a relative HOME ignored",
         {"/usr/bin", "home", "", "/usr/share"},
         {"/usr/bin", "/usr/share/quillory"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataFoldersFor(c.environment), c.expected) << c.name;
}

// A list of many thousands of entries, most of them repeats, as a long-lived session's
// environment can build up: every folder once, in the order it first came.
TEST(DataFolders, ALongListKeepsItsOrderAndDropsRepeats) {
    const int kFolders = 5000, kEntries = 20000;
    std::string dirs;
    std::vector<fs::path> expected = {"/opt/q/bin", "/opt/q/share/quillory"};
    for (int i = 0; i < kEntries; ++i) {
        // Entries 0 to 4999 are new; after them each names one of those again.
        int folder = i < kFolders ? i : (i * 7919) % kFolders;
        std::string name = "/data/" + std::to_string(folder) + (i % 2 ? "/" : "");
        dirs += (i ? ":" : "") + name;
        if (i < kFolders)
            expected.push_back("/data/" + std::to_string(folder) + "/quillory");
    }
    EXPECT_EQ(DataFoldersFor({"/opt/q/bin", "", "", dirs}), expected);
}

TEST(DataFolders, FirstFolderHoldingTheFileWins) {
    TempFolder root;
    const fs::path beside = root.path() / "bin", share = root.path() / "share/quillory",
                   xdg = root.path() / "xdg/quillory";
    // Creating the nested "SD Card" also creates xdg itself, which the files below need because a
    // stream makes no folders.
    for (const fs::path& folder : {beside, share, xdg / "SD Card"})
        fs::create_directories(folder);
    // Each temporary stream closes at the end of its statement, so the file is complete before the
    // lookups.
    std::ofstream(share / "star.bmp") << "share";
    std::ofstream(xdg / "star.bmp") << "xdg";
    std::ofstream(xdg / "002.jpg") << "xdg";
    fs::create_directory(beside / "SD Card");
    const std::vector<fs::path> folders = {beside, share, xdg};

    // The search passes over beside, which has no star.bmp, and stops at share although xdg has
    // one too.
    EXPECT_EQ(FindDataFileIn(folders, "star.bmp"), share / "star.bmp");
    EXPECT_EQ(FindDataFileIn(folders, "002.jpg"), xdg / "002.jpg");
    // A folder can be looked up like a file, and the earlier of the two wins.
    EXPECT_EQ(FindDataFileIn(folders, "SD Card"), beside / "SD Card");
    // A name found nowhere gives an empty path.
    EXPECT_EQ(FindDataFileIn(folders, "missing.bmp"), fs::path());
}

} // namespace
