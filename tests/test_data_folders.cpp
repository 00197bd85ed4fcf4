// Where the program's data is looked for: the folders' order under every setting of the XDG
// variables, and the first folder holding a file winning over later ones.
#include "platform/data_folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(DataFolders, OrderUnderEachEnvironment) {
    // The environment's four strings are, in order, the program's own folder, the home folder, the
    // XDG data home and the colon-separated XDG data list; an empty string stands for an unset
    // variable.
    struct Case {
        const char* name;
        DataSearchEnvironment environment;
        // Order and length both count. A folder reached twice keeps its earlier place: /usr/bin
        // gives /usr/share/quillory second, so the default list adds only
        // /usr/local/share/quillory.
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
        {"no usable home, a relative HOME ignored",
         {"/usr/bin", "home", "", "/usr/share"},
         {"/usr/bin", "/usr/share/quillory"}},
    };
    // Paths compare element by element without touching the disk, so none of these folders need
    // exist, but a result spelt with ".." would not match.
    for (const Case& c : cases)
        EXPECT_EQ(DataFoldersFor(c.environment), c.expected) << c.name;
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
