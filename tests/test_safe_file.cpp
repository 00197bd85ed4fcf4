// Files written where others write too: the one safe writer on its own, and every file the
// program writes (the report, captured frames, the gallery, the references) against what
// another user or another run can leave in the folder.
#include "platform/safe_file.h"
#include "support/test_support.h"
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using test::ReadText;
using test::WriteText;

// The names in the folder that end in ".partial".
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".partial")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRegularFile(const fs::path& file) {
    return fs::is_regular_file(fs::symlink_status(file));
}

FileContents Text(const std::string& text) {
    return [text](std::FILE* out, std::string&) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
}

// Runs `body` in a child process without root's power over permissions (as nobody when the
// test runs as root), and expects it to exit 0.
void ExpectAsOrdinaryUser(const std::function<bool()>& body) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- the writer on its own ------------------------------------------------------------------

TEST(SafeFile, WritesAWholeFileWithTheModeANewFileGets) {
    TempFolder dir;
    fs::path file = dir.path() / "out.txt";
    mode_t saved = umask(027);
    std::string why;
    bool written = WriteFileSafely(file, Text("hello"), why);
    umask(saved);
    ASSERT_TRUE(written) << why;
    EXPECT_EQ(ReadText(file), "hello");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// Each failure leaves the target as it was and no temporary file behind, and says why.
TEST(SafeFile, AFailureLeavesTheTargetAsItWasAndNothingBeside) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> target; // prepares the folder
        FileContents contents;
        const char* why;
    };
    const Case cases[] = {
        {"no such folder", [](const fs::path& dir) { return dir / "missing" / "out.txt"; },
         Text("new"), "No such file or directory"},
        {"the target is a folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "out.txt");
             WriteText(dir / "out.txt" / "inside", "old");
             return dir / "out.txt";
         },
         Text("new"), "it is a folder"},
        {"the contents fail",
         [](const fs::path& dir) {
             WriteText(dir / "out.txt", "old");
             return dir / "out.txt";
         },
         [](std::FILE*, std::string& why) {
             why = "no pixels";
             return false;
         },
         "no pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        fs::path file = c.target(dir.path());
        std::string before = fs::is_regular_file(file) ? ReadText(file) : "";
        std::string why;
        EXPECT_FALSE(WriteFileSafely(file, c.contents, why));
        EXPECT_EQ(why, c.why);
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(ReadText(file), before);
        }
        if (fs::is_directory(file)) {
            EXPECT_EQ(ReadText(file / "inside"), "old");
        }
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
}

// A file-size limit makes the write fail as a full disk would, after the file was made.
TEST(SafeFile, AWriteThatRunsOutOfRoomLeavesNothing) {
    TempFolder dir;
    fs::path file = dir.path() / "big.bin";
    WriteText(file, "old");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit{1000, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string why;
    bool written = WriteFileSafely(file, Text(std::string(1 << 18, 'x')), why);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

TEST(SafeFile, AFolderThatCannotBeWrittenIsSaidBeforeAndAtTheWrite) {
    TempFolder dir;
    fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    ExpectAsOrdinaryUser([&] {
        std::string why, checked, folderChecked;
        bool refused =
            !WriteFileSafely(locked / "out.txt", Text("new"), why) && why == "Permission denied";
        bool checkRefused =
            !CanWriteFile(locked / "out.txt", checked) &&
            checked == "the folder " + locked.string() + " cannot be written: Permission denied";
        bool folderRefused =
            !CanWriteInFolder(locked, folderChecked) && folderChecked == "Permission denied";
        if (!refused || !checkRefused || !folderRefused)
            std::fprintf(stderr, "%s | %s | %s\n", why.c_str(), checked.c_str(),
                         folderChecked.c_str());
        return refused && checkRefused && folderRefused;
    });
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST(SafeFile, TheCheckSaysWhatIsWrongWithThePlace) {
    TempFolder dir;
    fs::create_directory(dir.path() / "folder");
    WriteText(dir.path() / "plain", "x");
    const std::pair<fs::path, std::string> cases[] = {
        {dir.path() / "out.txt", ""},
        {dir.path() / "folder", "it is a folder"},
        {dir.path() / "missing" / "out.txt",
         "the folder " + (dir.path() / "missing").string() + " does not exist"},
        {dir.path() / "plain" / "out.txt", (dir.path() / "plain").string() + " is not a folder"},
    };
    for (const auto& [file, expected] : cases) {
        std::string why;
        EXPECT_EQ(CanWriteFile(file, why), expected.empty()) << file;
        EXPECT_EQ(why, expected) << file;
    }
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// ---- every file the program writes -----------------------------------------------------------

struct Writer {
    const char* name;
    // The file it writes in the folder, and the command line that writes it there.
    const char* file;
    std::vector<std::string> (*args)(const fs::path& folder);
};

const Writer kWriters[] = {
    {"Report", "times.json",
     [](const fs::path& folder) -> std::vector<std::string> {
         return {"--headless", "--no-sleep", "--demo",
                 "1",          "--report",   (folder / "times.json").string()};
     }},
    // Ten frames a run, so that runs at once meet.
    {"Capture", "demo19-0000.png",
     [](const fs::path& folder) -> std::vector<std::string> {
         return {"--headless", "--no-sleep",    "--demo",           "19",
                 "--capture",  folder.string(), "--capture-frames", "0,1,2,3,4,5,6,7,8,9"};
     }},
    {"Gallery", "sheet.png",
     [](const fs::path& folder) -> std::vector<std::string> {
         return {"--demo", "1", "--gallery", (folder / "sheet.png").string()};
     }},
    {"MakeReferences", "demo01-0000.png",
     [](const fs::path& folder) -> std::vector<std::string> {
         return {"--demo", "1", "--make-references", folder.string()};
     }},
};

void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

enum class Hazard { LinkAtPartial, LinkAtFile, StaleTemporaries, WritersAtOnce };

const char* HazardName(Hazard hazard) {
    switch (hazard) {
    case Hazard::LinkAtPartial:
        return "LinkAtPartial";
    case Hazard::LinkAtFile:
        return "LinkAtFile";
    case Hazard::StaleTemporaries:
        return "StaleTemporaries";
    case Hazard::WritersAtOnce:
        return "WritersAtOnce";
    }
    return "";
}

void PrintTo(Hazard hazard, std::ostream* out) {
    *out << HazardName(hazard);
}

class WritingBesideOthers : public ::testing::TestWithParam<std::tuple<Writer, Hazard>> {};

// What another user can plant: a link at the name the program used to write through
// (FILE.partial), or at FILE itself, to a file of theirs the run must not overwrite; what a
// killed run leaves: temporaries; and several runs writing one file at once. Every run succeeds,
// FILE ends a regular file of the program's, and the linked-to file is untouched.
TEST_P(WritingBesideOthers, NothingIsFollowedAndEveryRunSucceeds) {
    auto [writer, hazard] = GetParam();
    TempFolder dir;
    fs::path folder = dir.path() / "out";
    fs::create_directory(folder);
    fs::path file = folder / writer.file;
    fs::path victim = dir.path() / "victim.txt";
    WriteText(victim, "PRECIOUS");
    std::vector<std::string> planted;
    switch (hazard) {
    case Hazard::LinkAtPartial:
        fs::create_symlink(victim, file.string() + ".partial");
        planted = {file.filename().string() + ".partial"};
        break;
    case Hazard::LinkAtFile:
        fs::create_symlink(victim, file);
        break;
    case Hazard::StaleTemporaries:
        WriteText(file.string() + ".partial", "stale");
        WriteText(file.string() + ".Abcdef1234.partial", "stale");
        planted = {file.filename().string() + ".Abcdef1234.partial",
                   file.filename().string() + ".partial"};
        break;
    case Hazard::WritersAtOnce:
        break;
    }

    std::vector<test::RunResult> runs;
    if (hazard == Hazard::WritersAtOnce) {
        // Four, as two alone seldom meet in the instant one renames its file.
        std::vector<std::future<test::RunResult>> started;
        for (int i = 0; i < 4; ++i)
            started.push_back(std::async(std::launch::async, test::RunQuillory, writer.args(folder),
                                         std::vector<std::string>{}, QUILLORY_BINARY));
        for (auto& run : started)
            runs.push_back(run.get());
    } else {
        runs = {test::RunQuillory(writer.args(folder))};
    }
    for (const test::RunResult& run : runs)
        EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(victim), "PRECIOUS");
    ASSERT_TRUE(IsRegularFile(file));
    if (file.extension() == ".png")
        EXPECT_FALSE(test::ReadPng(file).empty());
    else
        EXPECT_EQ(ReadText(file).substr(0, 4), "[\n  ");
    // Only what was planted ends in .partial: the runs left nothing of theirs.
    EXPECT_EQ(Temporaries(folder), planted);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriter, WritingBesideOthers,
    ::testing::Combine(::testing::ValuesIn(kWriters),
                       ::testing::Values(Hazard::LinkAtPartial, Hazard::LinkAtFile,
                                         Hazard::StaleTemporaries, Hazard::WritersAtOnce)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_" +
               HazardName(std::get<1>(test.param));
    });

// Where the file cannot be written, the run is refused at once with status 1 and the place
// named, before any demo renders: nothing is on standard output and nothing is captured.
TEST(WritingBesideOthers, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyDemo) {
    TempFolder dir;
    fs::path locked = dir.path() / "locked";
    fs::path captured = dir.path() / "captured";
    fs::create_directory(locked);
    fs::create_directory(captured);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    const std::string missing = (dir.path() / "missing").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The frames of the demos, were any to run, would appear in `captured`.
    const std::vector<std::string> demos = {"--headless", "--no-sleep", "--demo",
                                            "1",          "--capture",  captured.string()};
    auto with = [&demos](std::vector<std::string> more) {
        more.insert(more.begin(), demos.begin(), demos.end());
        return more;
    };
    const Case cases[] = {
        {with({"--report", missing + "/times.json"}), "quillory: cannot write the report " +
                                                          missing + "/times.json: the folder " +
                                                          missing + " does not exist\n"},
        {with({"--report", (locked / "times.json").string()}),
         "quillory: cannot write the report " + (locked / "times.json").string() + ": the folder " +
             locked.string() + " cannot be written: Permission denied\n"},
        {{"--headless", "--no-sleep", "--demo", "1", "--capture", locked.string()},
         "quillory: cannot write to the capture folder " + locked.string() +
             ": Permission denied; give --capture a folder that can be written\n"},
        {{"--demo", "1", "--gallery", (locked / "sheet.png").string()},
         "quillory: cannot write the gallery " + (locked / "sheet.png").string() + ": the folder " +
             locked.string() + " cannot be written: Permission denied\n"},
        {{"--demo", "1", "--make-references", locked.string()},
         "quillory: cannot write to the reference folder " + locked.string() +
             ": Permission denied\n"},
        {{"--demo", "1", "--validate"},
         "quillory: cannot make a temporary folder in " + missing +
             " (TMPDIR): No such file or directory; set TMPDIR to a folder that can be "
             "written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        std::string binary = QUILLORY_BINARY;
        // Root writes anywhere: the run is made as nobody.
        if (geteuid() == 0) {
            args.insert(args.begin(),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", QUILLORY_BINARY});
            binary = "/usr/bin/setpriv";
            if (access(binary.c_str(), X_OK) != 0)
                GTEST_SKIP() << "running as root without setpriv";
        }
        std::vector<std::string> environment;
        if (c.args.back() == "--validate")
            environment = {"TMPDIR=" + missing};
        test::RunResult run = test::RunQuillory(args, environment, binary);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(fs::is_empty(captured));
    }
}

} // namespace
