#include "music/track_list.h"
#include "music/track_scan_report.h"
#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/wide.h"
#include "support/test_support.h"
#include "test_cover_card.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The closing ';' matters: an extension counts only once a ';' ends it, so without the last one
// "wav" would be dropped.
const WCHAR* const kMusicFilter = u"mp3;wma;ogg;flac;wav;";

// Makes a one-byte file along with its missing parent folders. The content is no real music, so
// these scans can go by names alone.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::u16string Device(const fs::path& host) {
    return DevicePathFromHost(host);
}

// Reads the filter back up to the first empty slot or the end of the table. A full table has no
// empty slot to stop at, hence the bound.
std::vector<std::string> FilterSlots() {
    std::vector<std::string> slots;
    for (int i = 0; i < TRACK_FILTER_SLOTS && g_trackList->filter[i][0] != 0; ++i)
        slots.push_back(WideToUtf8(g_trackList->filter[i]));
    return slots;
}

// The list's paths relative to `root`, with '/' between components.
std::vector<std::string> Listed(const fs::path& root) {
    // The separator is part of the prefix, so what remains after the erase is a relative path with
    // no leading backslash.
    std::string prefix = WideToUtf8(Device(root)) + "\\";
    std::vector<std::string> paths;
    WCHAR path[MAX_PATH];
    for (int i = 0; i < GetTrackCount(); ++i) {
        EXPECT_EQ(GetTrackPath(i, path), 1);
        std::string text = WideToUtf8(path);
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        text.erase(0, prefix.size());
        std::replace(text.begin(), text.end(), '\\', '/');
        paths.push_back(text);
    }
    return paths;
}

// Expects the scan to return 1 even where nothing is found, and returns the whole list, not just
// what this scan added. A test that scans twice sees the earlier tracks too.
std::vector<std::string> Scan(const fs::path& root, const WCHAR* filter, int recurse = 1) {
    SetTrackFilter(filter);
    EXPECT_EQ(ScanTrackFolder(Device(root).c_str(), recurse), 1);
    return Listed(root);
}

// Gives each index its own path, so an entry that lands in the wrong slot shows up.
std::u16string NumberedPath(int i) {
    return u"\\music\\track" + Utf8ToWide(std::to_string(i));
}

// Gives each test a new list and an empty folder. CreateTrackList returns -1 while a list exists,
// so the teardown has to destroy it or the next set-up would fail. Tests that destroy the list
// midway create another before they go on.
class TrackListTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(CreateTrackList(), 1); }
    void TearDown() override { DestroyTrackList(); }
    TempFolder dir;
};

} // namespace

TEST_F(TrackListTest, GrowsByDoublingAndKeepsOneSlotFree) {
    struct Case {
        int paths;
        int capacity;
    };
    // The pairs sit on both sides of each doubling. 29 paths still fit in 30 slots with one free;
    // the 30th would use the last slot, so the capacity becomes 60. The counts only rise, because
    // the loop adds to the same list from case to case.
    const Case cases[] = {{0, 30}, {29, 30}, {30, 60}, {59, 60}, {60, 120}, {119, 120}, {120, 240}};
    int added = 0;
    for (const Case& c : cases) {
        for (; added < c.paths; ++added)
            ASSERT_EQ(AddTrack(NumberedPath(added).c_str()), 1);
        EXPECT_EQ(GetTrackCount(), c.paths);
        EXPECT_EQ(g_trackList->capacity, c.capacity) << c.paths << " paths";
    }
    // The paths stored before each growth moved with their slots.
    WCHAR path[MAX_PATH];
    for (int i = 0; i < added; ++i) {
        ASSERT_EQ(GetTrackPath(i, path), 1);
        EXPECT_EQ(std::u16string(path), NumberedPath(i));
    }
}

// Entries of up to nine characters are kept, ten at most. The ten-character "abcdefghij" is passed
// over without using up a slot, so "ogg" moves into third place, while "11" and "12" find the
// table full. Repeated entries are not merged.
TEST_F(TrackListTest, FilterTextBecomesSlots) {
    struct Case {
        const WCHAR* text;
        std::vector<std::string> slots;
    };
    const Case cases[] = {
        {u"mp3;wma;ogg;flac;wav;", {"mp3", "wma", "ogg", "flac", "wav"}},
        {u"a;b", {"a"}},
        {u"b", {}},
        {u"", {}},
        {u";mp3;", {}},
        {u";;", {}},
        // The character after a ';' always opens the next entry, even a ';'.
        {u"a;;b;", {"a", ";b"}},
        {u"mp3;mp3;", {"mp3", "mp3"}},
        {u"1;2;3;4;5;6;7;8;9;10;11;12;", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {u"mp3;abcdefghi;abcdefghij;ogg;", {"mp3", "abcdefghi", "ogg"}},
    };
    for (const Case& c : cases) {
        SetTrackFilter(u"x;y;z;w;v;u;t;s;r;q;"); // a full filter first: the new one must end
        SetTrackFilter(c.text);
        EXPECT_THAT(FilterSlots(), ElementsAreArray(c.slots)) << WideToUtf8(c.text);
    }
}

// "A.wav" comes first although wav is the last extension in the filter, so the order is by name
// over all matches and not extension by extension. "mp3" has no dot and "d.mp3x" only begins with
// a known extension, so neither counts.
TEST_F(TrackListTest, FolderMatchesAreMergedInOneCaseInsensitiveOrder) {
    for (const char* name : {"c.mp3", "b.MP3", "A.wav", "notes.txt", "mp3", "d.mp3x"})
        Touch(dir.path() / name);
    // A folder whose name matches the filter must not be listed as a track.
    fs::create_directory(dir.path() / "folder.mp3");
    EXPECT_THAT(Scan(dir.path(), kMusicFilter, 0), ElementsAre("A.wav", "b.MP3", "c.mp3"));
}

TEST_F(TrackListTest, EachFolderComesBeforeItsSubFoldersDepthFirst) {
    // Sub-folder names sort before the parent's files, yet come after them.
    for (const char* name : {"top.mp3", "0a/x.mp3", "0a/b.ogg", "0a/inner/i.wav", "0b/y.flac",
                             "0b/a.wma", "0c/notes.txt"})
        Touch(dir.path() / name);
    std::vector<std::string> listed = Scan(dir.path(), kMusicFilter);
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], "top.mp3");
    // Sibling sub-folders come in the host's order, so either may be first.
    std::vector<std::string> a = {"0a/b.ogg", "0a/x.mp3", "0a/inner/i.wav"};
    std::vector<std::string> b = {"0b/a.wma", "0b/y.flac"};
    std::vector<std::string> rest(listed.begin() + 1, listed.end());
    std::vector<std::string> ab = a, ba = b;
    ab.insert(ab.end(), b.begin(), b.end());
    ba.insert(ba.end(), a.begin(), a.end());
    // Only two results are right: "0a/inner" has to follow directly on the files of "0a", never
    // after those of "0b". "0c" holds no music and adds nothing.
    EXPECT_TRUE(rest == ab || rest == ba) << ::testing::PrintToString(listed);
}

TEST_F(TrackListTest, ScansThatAddNothing) {
    Touch(dir.path() / "a.mp3");
    Touch(dir.path() / "sub" / "b.mp3");
    // A fresh list has an empty filter.
    EXPECT_EQ(ScanTrackFolder(Device(dir.path()).c_str(), 1), 1);
    EXPECT_EQ(GetTrackCount(), 0);
    // A missing folder, or a file given as the folder, is an empty scan that still returns 1; only
    // the null path below is an error.
    EXPECT_THAT(Scan(dir.path() / "missing", kMusicFilter), IsEmpty());
    EXPECT_THAT(Scan(dir.path() / "a.mp3", kMusicFilter), IsEmpty());
    EXPECT_EQ(ScanTrackFolder(nullptr, 1), -1);
}

TEST_F(TrackListTest, RepeatedExtensionsAndScansListFilesAgain) {
    Touch(dir.path() / "a.mp3");
    Touch(dir.path() / "b.mp3");
    // The extensions match without regard to case, so both entries find both files. The merge then
    // puts the two copies of a file side by side.
    EXPECT_THAT(Scan(dir.path(), u"mp3;MP3;"), ElementsAre("a.mp3", "a.mp3", "b.mp3", "b.mp3"));

    // Without a new list the four entries above would stay in front of the next scan's.
    DestroyTrackList();
    ASSERT_EQ(CreateTrackList(), 1);
    EXPECT_THAT(Scan(dir.path(), kMusicFilter), ElementsAre("a.mp3", "b.mp3"));
    // A second creation keeps the list, and the next scan appends to it.
    EXPECT_EQ(CreateTrackList(), -1);
    EXPECT_EQ(ScanTrackFolder(Device(dir.path()).c_str(), 1), 1);
    // Each scan is sorted by itself: the second run follows the first and is not merged into it.
    EXPECT_THAT(Listed(dir.path()), ElementsAre("a.mp3", "b.mp3", "a.mp3", "b.mp3"));
}

// Handed over folder by folder, the tracks come in the list's own order, each folder's at once,
// and the list keeps none of them.
TEST_F(TrackListTest, ScanningIntoASinkGivesTheListsOrderFolderByFolder) {
    for (const char* file : {"b.MP3", "A.wav", "notes.txt", "sub/x.mp3", "sub/deeper/y.ogg",
                             "sub/deeper/Z.flac", "other/w.wma", "empty/readme.txt"})
        Touch(dir.path() / file);
    // The same tree scanned into the list gives the expected order, so the test need not know in
    // which order the host returns "sub" and "other".
    std::vector<std::string> whole = Scan(dir.path(), kMusicFilter);
    DestroyTrackList();
    ASSERT_EQ(CreateTrackList(), 1);
    SetTrackFilter(kMusicFilter);
    std::string prefix = WideToUtf8(Device(dir.path())) + "\\";
    std::vector<std::string> handed;
    int folders = 0;
    auto sink = [&](const TrackEntry* entries, int count) {
        ++folders;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(entries[i].folder, entries[0].folder);
            // The folder text already ends with its separator, so folder and name join directly
            // into the full path.
            std::string path = WideToUtf8(entries[i].folder) + WideToUtf8(entries[i].name);
            EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
            path.erase(0, prefix.size());
            std::replace(path.begin(), path.end(), '\\', '/');
            handed.push_back(path);
        }
    };
    EXPECT_EQ(ScanTrackFolderInto(Device(dir.path()).c_str(), 1, sink), 1);
    EXPECT_EQ(handed, whole);
    // The root, "sub", "sub/deeper" and "other" hold music. "empty" has no match, so the sink is
    // not called for it.
    EXPECT_EQ(folders, 4);
    EXPECT_EQ(GetTrackCount(), 0);
    // Into a list that holds tracks already, nothing is scanned.
    ASSERT_EQ(AddTrack(u"\\music\\only.mp3"), 1);
    // The refusal comes before any folder is handed over, so the count of sink calls stays at 4.
    EXPECT_EQ(ScanTrackFolderInto(Device(dir.path()).c_str(), 1, sink), -1);
    EXPECT_EQ(folders, 4);
}

TEST_F(TrackListTest, GetTrackPathOutOfRangeLeavesTheBufferAlone) {
    ASSERT_EQ(AddTrack(u"\\music\\only.mp3"), 1);
    // With one track only index 0 is valid. 1 is the first index past the end though its slot is
    // allocated, and 1000 lies beyond the 30 slots of a new list.
    for (int index : {1, -1, 1000, INT32_MIN}) {
        WCHAR out[MAX_PATH];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(GetTrackPath(index, out), -1) << index;
        EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](WCHAR c) { return c == u'#'; }))
            << index;
    }
}

TEST_F(TrackListTest, PathsThatDoNotFitArePassedOver) {
    // MAX_PATH includes the terminating zero, so the longest path that fits has MAX_PATH - 1
    // characters.
    EXPECT_EQ(AddTrack(std::u16string(MAX_PATH - 1, u'p').c_str()), 1);
    EXPECT_EQ(AddTrack(std::u16string(MAX_PATH, u'p').c_str()), -1);
    EXPECT_EQ(AddTrack(nullptr), -1);
    EXPECT_EQ(GetTrackCount(), 1);
    DestroyTrackList();
    ASSERT_EQ(CreateTrackList(), 1);

    // A folder deep enough that only short names still fit in a path.
    fs::path deep = dir.path();
    // Each step adds two characters, a separator and "d", so from a short start the device path
    // ends at 240 or 241 of the 260.
    while (Device(deep).size() < MAX_PATH - 20)
        deep /= "d";
    // One character goes to the terminating zero and one to the separator before the name. With a
    // folder path of 240 that leaves 260 - 1 - 240 - 1 = 18.
    std::size_t room = MAX_PATH - 1 - Device(deep).size() - 1; // what a name may take
    // The extension takes four characters, so this name fills the room exactly and the next is one
    // too long: 18 and 19 for a folder path of 240.
    std::string fits = std::string(room - 4, 'f') + ".mp3";
    std::string over = std::string(room - 3, 'o') + ".mp3";
    Touch(deep / fits);
    Touch(deep / over);
    // The folder's own name has 22 characters, more than the room left, so the walk cannot enter
    // it.
    Touch(deep / "longer-sub-folder-name" / "s.mp3");
    EXPECT_THAT(Scan(deep, kMusicFilter), ElementsAre(fits));
    // Scanning a folder whose own path cannot take a pattern finds nothing.
    std::u16string tooLong = Device(deep) + u"\\" + std::u16string(30, u'x');
    EXPECT_EQ(ScanTrackFolder(tooLong.c_str(), 1), 1);
    EXPECT_EQ(GetTrackCount(), 1);
}

TEST_F(TrackListTest, LinkedFoldersAreFollowedAndLoopsEnd) {
    fs::path real = dir.path() / "real-music";
    Touch(real / "a.mp3");
    Touch(real / "album" / "b.mp3");
    Touch(dir.path() / "elsewhere" / "c.ogg");
    fs::create_directory_symlink(dir.path() / "elsewhere", real / "album" / "linked");
    // The target is relative to the folder holding the link, so ".." in "album" means "real-music"
    // itself.
    fs::create_directory_symlink("..", real / "album" / "loop");
    fs::create_directory_symlink(real, real / "album" / "root");
    // Leads above the music folder. Followed, it would bring in "elsewhere" and "real-music" again
    // from outside.
    fs::create_directory_symlink(dir.path(), real / "top");
    // The music folder itself may be a link to the user's own.
    fs::path card = dir.path() / "card";
    fs::create_directory_symlink(real, card);

    // Tracks are listed by the route walked, not by their real place: "c.ogg" appears under
    // "album/linked", and all paths start at "card".
    EXPECT_THAT(Scan(card, kMusicFilter),
                ElementsAre("a.mp3", "album/b.mp3", "album/linked/c.ogg"));
}

// Forty folders each holding two links to the next one: without keeping to each folder once
// the walk would take 2^40 turns.
TEST_F(TrackListTest, EachRealFolderIsScannedOnceHoweverManyLinksLeadToIt) {
    fs::path real = dir.path() / "levels";
    for (int level = 0; level < 40; ++level)
        Touch(real / std::to_string(level) / ("track" + std::to_string(level) + ".mp3"));
    for (int level = 0; level + 1 < 40; ++level)
        for (const char* link : {"a", "b"})
            fs::create_directory_symlink(real / std::to_string(level + 1),
                                         real / std::to_string(level) / link);
    // A link out of the music folder to a folder seen already, and two to one not seen yet.
    fs::create_directory_symlink(real / "5", real / "0" / "c");
    Touch(dir.path() / "outside" / "o.mp3");
    fs::create_directory_symlink(dir.path() / "outside", real / "0" / "d");
    fs::create_directory_symlink(dir.path() / "outside", real / "0" / "e");

    ::testing::internal::CaptureStderr();
    std::vector<std::string> listed = Scan(real / "0", kMusicFilter);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> tracks;
    for (const std::string& path : listed)
        tracks.push_back(fs::path(path).filename().string());
    // Which link is taken first depends on the host's order, and with it the route and position of
    // a track, so only the sorted names are compared.
    std::sort(tracks.begin(), tracks.end());
    std::vector<std::string> expected = {"o.mp3"};
    for (int level = 0; level < 40; ++level)
        expected.push_back("track" + std::to_string(level) + ".mp3");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tracks, expected);
    // There are 39 * 2 + 3 = 81 links, and 40 folders reached only through links: levels 1 to 39
    // and "outside". One link is followed to each, which leaves 81 - 40 = 41 whatever the order.
    EXPECT_EQ(err, "quillory: track list of " + (real / "0").string() +
                       ": left out 41 links leading back to folders already scanned or above "
                       "them\n");
}

// Runs without the fixture, so no list exists. Setting a filter must not create one, and
// destroying nothing must do no harm.
TEST(TrackListWithoutList, OperationsRefuse) {
    WCHAR out[MAX_PATH] = u"keep";
    EXPECT_EQ(AddTrack(u"\\a.mp3"), -1);
    EXPECT_EQ(ScanTrackFolder(u"\\tmp", 1), -1);
    EXPECT_EQ(GetTrackPath(0, out), -1);
    EXPECT_EQ(GetTrackCount(), 0);
    SetTrackFilter(u"mp3;");
    DestroyTrackList();
    EXPECT_EQ(std::u16string(out), u"keep");
    EXPECT_EQ(g_trackList, nullptr);
}

TEST(PathArray, AddRemoveAndGrowth) {
    CPathArray array;
    // The array stores pointers into these strings, so the vector is filled before any pointer is
    // taken: growing it later could move short texts, which may live inside the string objects.
    std::vector<std::u16string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(Utf8ToWide(std::to_string(i)));
    // One pointer always stays free: 127 fit the first 128, the 128th grows the array.
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(array.Add(texts[i].data()), i);
        EXPECT_EQ(array.m_capacity, i < 127 ? 128 : 256) << i;
    }
    // The array holds 128 items here, so 128 is the first index past the end.
    EXPECT_EQ(array.RemoveAt(128), nullptr);
    EXPECT_EQ(array.RemoveAt(-1), nullptr);
    EXPECT_EQ(array.RemoveAt(5), texts[5].data());
    // Removing an item moves the later ones down by one and keeps their order.
    EXPECT_EQ(array.m_items[5], texts[6].data());
    EXPECT_EQ(array.m_count, 127);
    while (!array.IsEmpty())
        EXPECT_NE(array.RemoveAt(0), nullptr);
    // Removing the last item also gives up the storage, so an emptied array looks like a new one.
    EXPECT_EQ(array.m_items, nullptr);
    EXPECT_EQ(array.m_capacity, 0);
}

TEST(PathArray, SortParksItsComparatorOnlyForTheSort) {
    CPathArray array;
    int context = 0;
    // An empty array has nothing to sort and gives false, as a null comparator does further down.
    EXPECT_FALSE(array.Sort(ComparePathsNoCase, &context));
    std::u16string b = u"\\m\\b.MP3", a = u"\\m\\A.wav", c = u"\\m\\c.mp3";
    array.Add(b.data());
    array.Add(a.data());
    array.Add(c.data());
    EXPECT_FALSE(array.Sort(nullptr, &context));
    // Static, because the lambda must have no captures to convert to a plain function pointer. The
    // comparator gets only two paths, so it has to read the context from the global.
    static void* seenContext = nullptr;
    auto compare = [](const WCHAR* x, const WCHAR* y) {
        seenContext = g_sortContext;
        return ComparePathsNoCase(x, y);
    };
    EXPECT_TRUE(array.Sort(compare, &context));
    EXPECT_EQ(seenContext, &context);
    // Both globals are cleared after the sort, so no pointer to the local context outlives it.
    EXPECT_EQ(g_sortCompare, nullptr);
    EXPECT_EQ(g_sortContext, nullptr);
    EXPECT_EQ(array.m_items[0], a.data());
    EXPECT_EQ(array.m_items[1], b.data());
    EXPECT_EQ(array.m_items[2], c.data());
}

TEST(ScanCommand, PrintsHostPathsOfTheMusicInAFolder) {
    TempFolder dir;
    fs::path music = dir.path() / "음악";
    Touch(music / "노래.mp3");
    Touch(music / "b.WAV");
    Touch(music / "cover.jpg");
    Touch(music / "앨범" / "c.flac");
    ::testing::internal::CaptureStdout();
    // The closing slash must not show up doubled in the printed paths.
    int status = RunScanCommand(music.string() + "/");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, (music / "b.WAV").string() + "\n" + (music / "노래.mp3").string() + "\n" +
                       (music / "앨범" / "c.flac").string() + "\n");
    // The command creates the list it needs and has to leave none behind.
    EXPECT_EQ(g_trackList, nullptr);
}

// Every line stands for one file; what cannot be listed is counted on stderr.
TEST(ScanCommand, NamesAreEscapedAndWhatIsLeftOutIsCounted) {
    TempFolder dir;
    fs::path music = dir.path() / "music";
    for (const char* name : {"a\nnew line.mp3", "b\ttab.mp3", "c\x1b[31m.mp3", "d\x7f.mp3",
                             "e\xc2\x85.mp3", "f\xc3\xa9.mp3", "g\\h.mp3", "x\xff.mp3"})
        Touch(music / name);
    fs::path deep = music;
    while (deep.string().size() < MAX_PATH + 10)
        deep /= "long-folder-name";
    Touch(deep / "lost.mp3");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = RunScanCommand(music.string());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    std::string m = music.string() + "/";
    EXPECT_EQ(out, m + "a\\nnew line.mp3\n" + m + "b\\ttab.mp3\n" + m + "c\\x1b[31m.mp3\n" + m +
                       "d\\x7f.mp3\n" + m + "e\\u0085.mp3\n" + m + "f\xc3\xa9.mp3\n" + m +
                       "x\xc3\xbf.mp3\n");
    EXPECT_EQ(err, "quillory: track list of " + music.string() +
                       ": left out 1 name holding a backslash, 1 path of 260 characters or more\n");
    EXPECT_EQ(EscapeControls("\\\x01"), "\\\\\\x01");
}

// Names that are not UTF-8, written where the code page was the system's own, are listed as the
// code page reads them (ISO-8859-1 where they are not valid there), the scanned folder's own name
// too; and the list keeps their bytes, so that each track opens by its entry.
TEST(ScanCommand, NamesThatAreNotUtf8AreListedThroughTheCodePage) {
    TempFolder dir;
    fs::path music = dir.path() / "caf\xe9";
    const std::vector<std::string> names = {"Caf\xe9.mp3", "\xb3\xeb\xb7\xa1.mp3", "sub\xe9/x.mp3"};
    for (const std::string& name : names) {
        fs::create_directories((music / name).parent_path());
        test::WriteFile(music / name, covers::TrackWithoutCover());
    }
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{}, {"Café.mp3", "노래.mp3", "subé/x.mp3"}},
        {{"--codepage", "1252"}, {"Café.mp3", "³ë·¡.mp3", "subé/x.mp3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--scan", music.string()});
        test::RunResult result = test::RunQuillory(args);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::string expected;
        for (const std::string& name : c.shown)
            expected += (dir.path() / "café" / name).string() + "\n";
        EXPECT_EQ(result.out, expected);
    }

    ASSERT_EQ(CreateTrackList(), 1);
    SetTrackFilter(kMusicFilter);
    ScanTrackFolder(DevicePathFromHost(music).c_str(), 1);
    ASSERT_EQ(GetTrackCount(), 3);
    for (int i = 0; i < GetTrackCount(); ++i) {
        WCHAR path[MAX_PATH];
        ASSERT_EQ(GetTrackPath(i, path), 1);
        EXPECT_EQ(HostPathFromDevice(path), music / names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ReadTrackTag(path), 1);
        EXPECT_EQ(std::u16string(g_trackTag.Title), u"No picture here");
    }
    DestroyTrackList();
}

// A folder the user may not read is counted among what the scan leaves out. Root reads every
// folder, so as root the scan runs as nobody.
TEST(ScanCommand, FoldersThatCannotBeReadAreCounted) {
    TempFolder dir;
    // The program may run as another user below, who has to be able to enter the temporary folder
    // to reach the music in it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    // The folder's name also shows that the message escapes it.
    fs::path music = dir.path() / "music\x1b[31m";
    Touch(music / "a.mp3");
    Touch(music / "locked" / "b.mp3");
    fs::permissions(music / "locked", fs::perms::none);
    std::vector<std::string> command = {"--scan", music.string()};
    std::string binary = QUILLORY_BINARY;
    if (geteuid() == 0) {
        binary = "/usr/bin/setpriv";
        // The command becomes setpriv with its options, then the program, then "--scan" and the
        // folder.
        command.insert(command.begin(),
                       {"--reuid=nobody", "--regid=nogroup", "--clear-groups", QUILLORY_BINARY});
        // A trial run with --list tells a machine where the switch of user does not work from a
        // scan that fails.
        if (access(binary.c_str(), X_OK) != 0 ||
            test::RunQuillory(
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", QUILLORY_BINARY, "--list"},
                {}, binary)
                    .status != 0) {
            // The skip leaves the test at once, so the permissions have to be restored here as
            // well as after the run.
            fs::permissions(music / "locked", fs::perms::owner_all);
            GTEST_SKIP() << "running as root, and the program cannot be run as nobody here "
                            "(setpriv missing, or the build folder closed to other users)";
        }
    }
    test::RunResult result = test::RunQuillory(command, {}, binary);
    // Restored before the checks: an ordinary user could not delete the file inside a folder
    // without permissions.
    fs::permissions(music / "locked", fs::perms::owner_all);
    std::string shown = dir.path().string() + "/music\\x1b[31m";
    // A folder that cannot be read is reported but does not make the command fail.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, shown + "/a.mp3\n");
    EXPECT_EQ(result.err,
              "quillory: track list of " + shown + ": left out 1 folder that cannot be read\n");
}

TEST(ScanCommand, RefusesWhatIsNotAFolder) {
    TempFolder dir;
    Touch(dir.path() / "song.mp3");
    fs::path deep = dir.path();
    while (deep.string().size() < MAX_PATH)
        deep /= "d";
    fs::create_directories(deep);
    fs::create_directories(dir.path() / "back\\slash");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {(dir.path() / "missing").string(), "no such folder"},
        {(dir.path() / "song.mp3").string(), "not a folder"},
        {"", "no such folder"},
        {deep.string(), "path too long"},
        {(dir.path() / "back\\slash").string(), "cannot be given as a device path"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = RunScanCommand(c.path);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.path;
        EXPECT_THAT(err, ::testing::HasSubstr(c.message)) << c.path;
        EXPECT_EQ(out, "");
    }
}
