/*
 * Checks the SHA-256 digest, the JSON string escaping and the --tag command that prints both in
 * its records. The command's tests build tagged files in a temporary folder, run the command in
 * this process with both output streams usually captured, and compare the records, the messages
 * and the status. A capture has to start before the command runs and be fetched before the checks
 * on its text. The last test starts the program itself instead, so it also covers the way from the
 * arguments to the output.
 */
#include "music/tag_report.h"
#include "music/track_tag.h"
#include "platform/sha256.h"
#include "support/test_support.h"
#include "test_track_tag_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;
using namespace tagbuild;

namespace {

std::string Hex(const std::string& bytes) {
    return Sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Padding adds a 0x80 byte and an 8-byte length, so 55 bytes fill one 64-byte block exactly, 56
// need a second, and 119 fill two exactly.
TEST(Sha256, KnownVectors) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Around the block boundary, where the padding spills into a second block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.message), c.digest) << c.message.size();
}

// The UTF-16 cases cover a surrogate pair, which becomes one four-byte UTF-8 character, and lone
// halves, each replaced by U+FFFD. U+00A0, just past the controls, stays as plain UTF-8. The text
// with a null inside needs its length given, or it would end at the null.
TEST(TagReport, JsonStrings) {
    struct Case {
        std::u16string text;
        std::string json;
    } cases[] = {
        {u"plain", "\"plain\""},
        {u"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        // Controls a terminal would act on too: DEL and U+0080 to U+009F.
        {u"\x01\n\t\x1F\x7F\x80\x9B\xA0",
         "\"\\u0001\\u000a\\u0009\\u001f\\u007f\\u0080\\u009b\xC2\xA0\""},
        {u"\uD55C\U0001F3B5", "\"\xED\x95\x9C\xF0\x9F\x8E\xB5\""},
        {u"x\xD800y\xDC00", "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\""},
        {std::u16string(u"a\0b", 3), "\"a\\u0000b\""},
    };
    // The view's type picks the overload: UTF-16 text here, raw path bytes below, and the two
    // treat malformed input differently.
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(std::u16string_view(c.text)), c.json);
    // Host paths are bytes: each byte that is not part of UTF-8 is written as \udcHH, so the
    // path reads back as given.
    struct PathCase {
        std::string bytes;
        std::string json;
    } paths[] = {
        {"bad\xFF.mp3", "\"bad\\udcff.mp3\""},
        {"\xC3\xA9\xC3.mp3", "\"\xC3\xA9\\udcc3.mp3\""},          // cut short
        {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                       // overlong
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},            // a surrogate
        {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""}, // past U+10FFFF
        {"\xF0\x9F\x8E\xB5\x1B[1m", "\"\xF0\x9F\x8E\xB5\\u001b[1m\""},
    };
    for (const auto& c : paths)
        EXPECT_EQ(JsonString(std::string_view(c.bytes)), c.json) << c.json;
}

// The search goes on one character past the start of a match, so overlapping matches count too:
// "aa" is found twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class TagCommandTest : public ::testing::Test {
  protected:
    // Returns the path in the form the command takes as an argument. The name's bytes go to the
    // file system unchanged, which lets tests use quotes, backslashes and bytes that are not
    // UTF-8.
    std::string Write(const std::string& name, const std::string& bytes) {
        auto path = dir_.path() / name;
        WriteFile(path, bytes);
        return path.string();
    }
    TempFolder dir_;
};

// 4 + 8 + 2 = 14 bytes, the cover_size expected below; the digest there is of these bytes too, so
// a change here changes both.
const std::string kCover = "\xFF\xD8\xFF\xE0jpeg-one\xFF\xD9"s;

TEST_F(TagCommandTest, OneLinePerFile) {
    // Each field tests something of its own: the quotes in the file name and title and the
    // trailing tab need escapes, and the artist's four bytes are two Korean characters in the
    // default code page. The comment frame's data holds nulls, so it needs the s suffix to keep
    // its full length.
    std::string tagged =
        Write("tagged \"one\".mp3",
              Tag(3, Text(3, "TIT2", "Say \"hi\"\t") + Text(3, "TPE1", "\xC7\xD1\xB1\xDB") +
                         Text(3, "TALB", "Album") + Frame(3, "COMM", "\0eng\0Note"s) +
                         Apic(3, "image/jpeg", 3, kCover)));
    // An ID3v1 block is looked for at the very end of a file, so it follows the audio bytes. Genre
    // 147 has to come out as its name, Synthpop.
    std::string plain = Write("plain.mp3", "audio" + Id3v1("Old", "", "", "", 147));
    std::string missing = (dir_.path() / "missing.mp3").string();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The missing file stands in the middle, to show that a failure doesn't keep the next file
    // from being read.
    int status = RunTagCommand({tagged, missing, plain});
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    // This path holds quotes, so its expected form comes from JsonString; the other two go in as
    // they are, which needs a temporary folder whose path has nothing to escape.
    std::string taggedJson = JsonString(std::string_view(tagged));
    EXPECT_EQ(out, "{\"path\":" + taggedJson +
                       ",\"result\":3,\"title\":\"Say \\\"hi\\\"\\u0009\",\"artist\":\"\xED\x95\x9C"
                       "\xEA\xB8\x80\",\"album\":\"Album\",\"comment\":\"Note\",\"genre\":\"\","
                       "\"cover_size\":14,\"cover_sha256\":"
                       "\"ffb29c3791f06f740776c734df623b5bf8dd38edc67ba7a09a095998a8efc718\"}\n"
                       "{\"path\":\"" +
                       missing +
                       "\",\"result\":-1,\"title\":\"\",\"artist\":\"\",\"album\":\"\","
                       "\"comment\":\"\",\"genre\":\"\",\"cover_size\":0,\"cover_sha256\":\"\"}\n"
                       "{\"path\":\"" +
                       plain +
                       "\",\"result\":1,\"title\":\"Old\",\"artist\":\"\",\"album\":\"\","
                       "\"comment\":\"\",\"genre\":\"Synthpop\",\"cover_size\":0,"
                       "\"cover_sha256\":\"\"}\n");
    EXPECT_THAT(err, testing::HasSubstr(missing));
    EXPECT_THAT(err, testing::Not(testing::HasSubstr(plain)));
    // The command takes each cover it reported and frees it.
    EXPECT_EQ(g_coverData, nullptr);
}

TEST_F(TagCommandTest, ReadsAnyRegularFileWhateverItsNameAndRefusesTheRest) {
    std::string tag = Tag(3, Text(3, "TIT2", "Found"));
    // Names no device path can spell: a backslash, bytes that are not UTF-8.
    std::vector<std::string> odd = {Write("back\\slash.mp3", tag), Write("bad\xFF\xFE.mp3", tag)};
    // A pipe with no writer would block the open for ever.
    std::string pipe = (dir_.path() / "pipe.mp3").string();
    // Without the pipe the command would meet a missing file and give another reason, so a failure
    // here ends the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string folder = dir_.path().string();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Four arguments give three records and two messages: both odd names are read, the pipe gets a
    // record with -1 and a message, and the folder a message only.
    int status = RunTagCommand({odd[0], odd[1], pipe, folder});
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    // A folder gets its reason alone, no record.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_EQ(CountOf(out, "\"result\":1,\"title\":\"Found\""), 2u) << out;
    EXPECT_EQ(CountOf(out, "\"result\":-1"), 1u) << out;
    // Each path as given, escaped.
    EXPECT_THAT(out, testing::HasSubstr("back\\\\slash.mp3\""));
    EXPECT_THAT(out, testing::HasSubstr("bad\\udcff\\udcfe.mp3\""));
    EXPECT_THAT(err, testing::HasSubstr("quillory: --tag: cannot open " + pipe +
                                        ": not a regular file; give music files"));
    EXPECT_THAT(err, testing::HasSubstr("quillory: --tag: " + folder + " is a folder"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
}

// Names reach the terminal escaped, on either stream, so that none can act on it.
TEST_F(TagCommandTest, NamesCannotActOnTheTerminal) {
    // This file is never created, so its name appears in the error message and in a record with no
    // tag, and both must escape it.
    std::string missing = (dir_.path() / "\x1B]0;title\x07\x1B[31m\n.mp3").string();
    std::string folder = (dir_.path() / "\x1B[2J").string();
    std::filesystem::create_directory(folder);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTagCommand({missing, folder}), 1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    std::string dir = dir_.path().string();
    EXPECT_EQ(err, "quillory: --tag: cannot open " + dir +
                       "/\\x1b]0;title\\x07\\x1b[31m\\n.mp3: No such file or directory; give "
                       "music files that exist and can be read\n"
                       "quillory: --tag: " +
                       dir + "/\\x1b[2J is a folder; give the music files in it, or list them " +
                       "with --scan " + dir + "/\\x1b[2J\n");
    EXPECT_THAT(out, testing::HasSubstr("/\\u001b]0;title\\u0007\\u001b[31m\\u000a.mp3\""));
    EXPECT_EQ(out.find('\x1B'), std::string::npos);
}

// The status tells whether the files could be read, not whether they had tags: the second has none
// and still gets its record.
TEST_F(TagCommandTest, EveryFileReadIsSuccess) {
    std::string a = Write("a.mp3", Tag(4, Text(4, "TIT2", "A")));
    std::string b = Write("b.mp3", "no tag here");
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunTagCommand({a, b}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_THAT(out, testing::HasSubstr("\"title\":\"A\""));
}

// A folder has no tag: one line on standard error, no record; the files around it still get
// theirs.
TEST_F(TagCommandTest, AFolderIsRefusedWithoutARecord) {
    std::string a = Write("a.mp3", Tag(4, Text(4, "TIT2", "A")));
    std::string folder = (dir_.path() / "album").string();
    std::filesystem::create_directory(folder);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The folder comes first, so the record of the file after it shows that the command went on.
    int status = RunTagCommand({folder, a});
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "quillory: --tag: " + folder +
                       " is a folder; give the music files in it, or list them with --scan " +
                       folder + "\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_THAT(out, testing::HasSubstr("\"title\":\"A\""));
    EXPECT_THAT(out, testing::Not(testing::HasSubstr(folder + "\"")));
}

} // namespace

// A Western tag written in ISO-8859-1 reads as such with the default Korean code page, in the
// ID3v2 frame's single-byte text and in the ID3v1 block alike, while Korean text reads as Korean.
TEST_F(TagCommandTest, WesternTagsReadAsLatin1WithTheDefaultCodePage) {
    // Byte E9 followed by a space is no Korean double-byte character, so the title falls back to
    // Latin-1, while the artist in the same tag is valid Korean. The choice is thus made for each
    // text, not for the whole tag.
    std::string v2 = Write(
        "v2.mp3", Tag(3, Text(3, "TIT2", "Caf\xE9 del Mar") + Text(3, "TPE1", "\xC7\xD1\xB1\xDB")));
    std::string v1 = Write("v1.mp3", "audio" + Id3v1("Caf\xE9 del Mar", "", "", "", 0));
    test::RunResult run = test::RunQuillory({"--tag", v2, v1});
    EXPECT_EQ(run.status, 0) << run.err;
    // One match comes from each file; E9 must turn into the UTF-8 bytes C3 A9 in both.
    EXPECT_EQ(CountOf(run.out, "\"title\":\"Caf\xC3\xA9 del Mar\""), 2u) << run.out;
    EXPECT_THAT(run.out, testing::HasSubstr("\"artist\":\"\xED\x95\x9C\xEA\xB8\x80\""));
    EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("\\ufffd")));
}
