#include "music/track_tag.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "test_track_tag_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using namespace tagbuild;

namespace {

class TrackTagTest : public ::testing::Test {
  protected:
    // Writes the bytes as a music file and reads its tag; reading the same bytes from memory
    // must give the same.
    int Read(const std::string& bytes, const std::string& name = "song.mp3") {
        auto path = dir_.path() / name;
        WriteFile(path, bytes);
        int inMemory = ReadTrackTagBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
        std::vector<std::u16string> texts = {Title(), Artist(), Album(), Comment(), Genre()};
        std::string cover = Cover();
        LostCover lost = g_lostCover;
        int result = ReadTrackTag(DevicePathFromHost(path).c_str());
        EXPECT_EQ(inMemory, result) << name;
        EXPECT_EQ(lost.why, g_lostCover.why) << name;
        EXPECT_EQ(lost.frameSize, g_lostCover.frameSize) << name;
        EXPECT_EQ(texts,
                  (std::vector<std::u16string>{Title(), Artist(), Album(), Comment(), Genre()}))
            << name;
        EXPECT_EQ(cover, Cover()) << name;
        return result;
    }
    static std::u16string Title() { return g_trackTag.Title; }
    static std::u16string Artist() { return g_trackTag.Artist; }
    static std::u16string Album() { return g_trackTag.Album; }
    static std::u16string Comment() { return g_trackTag.Comment; }
    static std::u16string Genre() { return g_trackTag.Genre; }
    static std::string Cover() {
        if (g_coverData == nullptr)
            return {};
        return std::string(reinterpret_cast<const char*>(g_coverData),
                           static_cast<std::size_t>(g_coverSize));
    }
    TempFolder dir_;
};

const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg-one\xFF\xD9"s;
const std::string kPng = "\x89PNG\r\n\x1A\nPNG-two"s;

// The frames are joined in the order given to form the body of one tag, so their order is part of
// the case. A result of 3 goes with a non-empty cover, and 1 with an empty one.
struct PictureCase {
    const char* name;
    int version;
    std::vector<std::string> frames;
    int result;
    std::string cover;
};

// A JPEG or PNG front cover (type 3) replaces whatever is held, while an "other" picture (type 0)
// replaces only another "other". So other then front gives the front cover, front then other keeps
// the front cover, and between two of the same type the later wins. The MIME type is compared with
// case, and a frame without a terminated description or without picture bytes leaves the held
// cover as it was.
TEST_F(TrackTagTest, PictureRules) {
    const PictureCase cases[] = {
        {"front cover", 3, {Apic(3, "image/jpeg", 3, kJpeg)}, 3, kJpeg},
        {"version 4", 4, {Apic(4, "image/png", 3, kPng)}, 3, kPng},
        {"image/jpg", 3, {Apic(3, "image/jpg", 3, kJpeg)}, 3, kJpeg},
        {"MIME case matters", 3, {Apic(3, "image/JPEG", 3, kJpeg)}, 1, ""},
        {"other MIME", 3, {Apic(3, "image/gif", 3, kJpeg)}, 1, ""},
        {"back cover", 3, {Apic(3, "image/jpeg", 4, kJpeg)}, 1, ""},
        {"other, then front",
         3,
         {Apic(3, "image/png", 0, kPng), Apic(3, "image/jpeg", 3, kJpeg)},
         3,
         kJpeg},
        {"front, then other",
         3,
         {Apic(3, "image/jpeg", 3, kJpeg), Apic(3, "image/png", 0, kPng)},
         3,
         kJpeg},
        {"other, then other",
         3,
         {Apic(3, "image/jpeg", 0, kJpeg), Apic(3, "image/png", 0, kPng)},
         3,
         kPng},
        {"front, then front",
         3,
         {Apic(3, "image/png", 3, kPng), Apic(3, "image/jpeg", 3, kJpeg)},
         3,
         kJpeg},
        {"single-byte description", 3, {Apic(3, "image/jpeg", 3, kJpeg, "Cover art")}, 3, kJpeg},
        // The UTF-16 description ends at a zero unit, not at the zero high byte of "a".
        {"UTF-16 description",
         3,
         {Apic(3, "image/jpeg", 3, kJpeg,
               "\xFF\xFE"
               "a\0"s,
               1)},
         3,
         kJpeg},
        {"UTF-16BE description", 4, {Apic(4, "image/jpeg", 3, kJpeg, "\0a"s, 2)}, 3, kJpeg},
        {"picture starting with zeros", 3, {Apic(3, "image/png", 3, "\0\0\x01"s)}, 3, "\0\0\x01"s},
        {"description runs to the end",
         3,
         {Frame(3, "APIC", "\0image/jpeg\0\x03no terminator"s)},
         1,
         ""},
        {"no picture bytes", 3, {Apic(3, "image/jpeg", 3, "")}, 1, ""},
        {"MIME without terminator", 3, {Frame(3, "APIC", "\0image/jpeg"s)}, 1, ""},
        {"no picture type", 3, {Frame(3, "APIC", "\0image/jpeg\0"s)}, 1, ""},
        {"one byte", 3, {Frame(3, "APIC", "\0"s)}, 1, ""},
        // An empty front cover is not taken, so it does not shut out the later "other".
        {"empty front, then other",
         3,
         {Apic(3, "image/jpeg", 3, ""), Apic(3, "image/png", 0, kPng)},
         3,
         kPng},
        {"PIC front cover", 2, {Pic("JPG", 3, kJpeg)}, 3, kJpeg},
        {"PIC PNG", 2, {Pic("PNG", 3, kPng)}, 3, kPng},
        {"PIC format case matters", 2, {Pic("jpg", 3, kJpeg)}, 1, ""},
        {"PIC other is never taken", 2, {Pic("JPG", 0, kJpeg)}, 1, ""},
        {"PIC last front cover", 2, {Pic("PNG", 3, kPng), Pic("JPG", 3, kJpeg)}, 3, kJpeg},
        {"PIC cut short", 2, {Frame(2, "PIC", "\0JPG"s)}, 1, ""},
        // Three-character identifiers: no APIC in version 2, and PIC means nothing in 3.
        {"APIC in version 2", 2, {Frame(2, "API", "C\0image/jpeg\0\x03\0"s + kJpeg)}, 1, ""},
    };
    for (const PictureCase& c : cases) {
        std::string body;
        for (const std::string& f : c.frames)
            body += f;
        EXPECT_EQ(Read(Tag(c.version, body)), c.result) << c.name;
        EXPECT_EQ(Cover(), c.cover) << c.name;
        // The size is checked apart from the bytes because Cover() ignores g_coverSize when the
        // pointer is null. A rejected picture must leave the size at 0, not at the length of the
        // frame that was turned down.
        EXPECT_EQ(g_coverSize, static_cast<std::int32_t>(c.cover.size())) << c.name;
    }
}

// TAG_FRAME_LIMIT is the first size that is refused: a frame with one byte less is still taken.
// Both sizes run through the same checks, so the boundary is pinned from both sides.
TEST_F(TrackTagTest, FramesOfTheLimitSizeAreSkipped) {
    // The frame after the big one must still be found, so the skip lands on it exactly.
    for (std::uint32_t frameSize : {TAG_FRAME_LIMIT - 1, TAG_FRAME_LIMIT}) {
        // The prefix is 14 bytes: encoding, ten characters of MIME type, its zero, the picture
        // type and the zero of an empty description. The s suffix is needed because a plain
        // literal would end at its first zero.
        std::string prefix = "\0image/jpeg\0\x03\0"s;
        // Taking the prefix off makes the frame's data exactly frameSize bytes long, and that is
        // the number compared with the limit, not the length of the picture alone.
        std::string picture(frameSize - prefix.size(), 'p');
        std::string body = Frame(3, "APIC", prefix + picture) + Text(3, "TIT2", "After");
        bool taken = frameSize < TAG_FRAME_LIMIT;
        EXPECT_EQ(Read(Tag(3, body)), taken ? 3 : 1) << frameSize;
        EXPECT_EQ(g_coverSize, taken ? static_cast<std::int32_t>(picture.size()) : 0);
        EXPECT_EQ(Title(), u"After") << frameSize;
    }
}

// A picture the reader would have taken as the cover, lost because its frame is over the limit
// or the file ends inside it, is told with the frame's size as declared; a picture that would
// not have been the cover, or a cover found besides, is no loss. Only the frame's head says which.
// (A version 2 frame cannot reach the limit: its size has 24 bits.)
TEST_F(TrackTagTest, ACoverTooLargeOrCutOffIsTold) {
    const std::string big(TAG_FRAME_LIMIT, 'p');
    const std::string apicData = "\0image/png\0\x03\0"s + big;
    const std::string cutOff = Apic(3, "image/jpeg", 3, kJpeg);
    struct Case {
        const char* name;
        std::string file;
        CoverLoss why;
        std::uint32_t frameSize;
        std::string cover;
    };
    const Case cases[] = {
        {"front cover", Tag(3, Apic(3, "image/jpeg", 3, big)), CoverLoss::TooLarge,
         TAG_FRAME_LIMIT + 14, ""},
        {"version 4, data length first", Tag(4, Frame4("APIC", 0x01, Big32(0) + apicData)),
         CoverLoss::TooLarge, TAG_FRAME_LIMIT + 17, ""},
        {"version 4, unsynchronised", Tag(4, Frame4("APIC", 0x02, apicData)), CoverLoss::TooLarge,
         TAG_FRAME_LIMIT + 13, ""},
        {"other picture", Tag(3, Apic(3, "image/jpeg", 0, big)), CoverLoss::TooLarge,
         TAG_FRAME_LIMIT + 14, ""},
        {"back cover", Tag(3, Apic(3, "image/jpeg", 4, big)), CoverLoss::None, 0, ""},
        {"GIF", Tag(3, Apic(3, "image/gif", 3, big)), CoverLoss::None, 0, ""},
        {"a cover besides", Tag(3, Apic(3, "image/jpeg", 3, big) + Apic(3, "image/png", 0, kPng)),
         CoverLoss::None, 0, kPng},
        {"cut off", Tag(3, Text(3, "TIT2", "Kept") + cutOff).substr(0, 10 + 15 + 10 + 14),
         CoverLoss::CutOff, static_cast<std::uint32_t>(cutOff.size() - 10), ""},
        {"cut off at its head", Tag(3, cutOff).substr(0, 10 + 10 + 3), CoverLoss::None, 0, ""},
        {"text cut off", Tag(3, Text(3, "TIT2", "Title")).substr(0, 10 + 13), CoverLoss::None, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read(c.file);
        EXPECT_EQ(g_lostCover.why, c.why);
        EXPECT_EQ(g_lostCover.frameSize, c.frameSize);
        EXPECT_EQ(Cover(), c.cover);
    }
    // Each read starts afresh.
    Read(Tag(3, Apic(3, "image/jpeg", 3, kJpeg)));
    EXPECT_EQ(g_lostCover.why, CoverLoss::None);
}

// Holds the bytes of a whole file and the four texts expected from it. Genre has no field here
// because the loop expects it empty in every case.
struct TextCase {
    const char* name;
    std::string file;
    std::u16string title, artist, album, comment;
};

// Frames are found by stepping from size to size, so the "TIT2" inside the GEOB data must not be
// taken for a title. The version 4 title has 201 bytes of data with its encoding byte, stored
// synchsafe as 01 49; read as a plain number that would be 329 and the artist would be missed. A
// comment after an empty single-byte description is reached because leading zeros are skipped, but
// in UTF-16 the zero unit after the mark ends the text, so that comment stays empty.
TEST_F(TrackTagTest, TextFrames) {
    const TextCase cases[] = {
        {"version 3",
         Tag(3, Text(3, "TIT2", "Title") + Text(3, "TPE1", "Artist") + Text(3, "TALB", "Album") +
                    Text(3, "TYER", "2009") + Text(3, "TRCK", "7") +
                    Frame(3, "COMM", "\0eng\0Comment"s)),
         u"Title", u"Artist", u"Album", u"Comment"},
        {"version 4, synchsafe sizes",
         Tag(4, Text(4, "TIT2", std::string(200, 'x')) + Text(4, "TPE1", "Artist")),
         std::u16string(200, u'x'), u"Artist", u"", u""},
        {"version 2",
         Tag(2, Text(2, "TT2", "Title") + Text(2, "TP1", "Artist") + Text(2, "TAL", "Album") +
                    Frame(2, "COM", "\0eng\0Comment"s)),
         u"Title", u"Artist", u"Album", u"Comment"},
        {"four-character names mean nothing in version 2",
         Tag(2, Text(2, "TIT", "2Title") + Text(2, "TT2", "Real")), u"Real", u"", u"", u""},
        {"a later frame wins", Tag(3, Text(3, "TIT2", "First") + Text(3, "TIT2", "Second")),
         u"Second", u"", u"", u""},
        {"frames outside the set are skipped",
         Tag(3, Frame(3, "PRIV", std::string(5000, 'T')) +
                    Frame(3, "GEOB", "TIT2\0\0\0\x05\0\0x"s) + Text(3, "TIT2", "After")),
         u"After", u"", u"", u""},
        {"trailing spaces dropped", Tag(3, Text(3, "TIT2", "Spaced   ")), u"Spaced", u"", u"", u""},
        {"Hangul in a single-byte frame",
         Tag(3, Text(3, "TIT2", "\xC7\xD1\xB1\xDB \xB3\xEB\xB7\xA1")), u"\uD55C\uAE00 \uB178\uB798",
         u"", u"", u""},
        {"UTF-16 little-endian", Tag(3, Text(3, "TIT2", "\xFF\xFE"s + Utf16Le(u"\uD55C\uAE00"), 1)),
         u"\uD55C\uAE00", u"", u"", u""},
        {"UTF-16 big-endian", Tag(3, Text(3, "TIT2", "\xFE\xFF"s + Utf16Be(u"\uD55C\uAE00"), 1)),
         u"\uD55C\uAE00", u"", u"", u""},
        {"UTF-16BE without a mark", Tag(4, Text(4, "TIT2", Utf16Be(u"Title"), 2)), u"Title", u"",
         u"", u""},
        {"UTF-8", Tag(4, Text(4, "TIT2", "\xED\x95\x9C\xEA\xB8\x80", 3)), u"\uD55C\uAE00", u"", u"",
         u""},
        // The comment is decoded from its description on: it is the description when there is
        // one, and the comment text after an empty single-byte description.
        {"comment with a description", Tag(3, Frame(3, "COMM", "\0engDesc\0Comment"s)), u"", u"",
         u"", u"Desc"},
        {"UTF-16 comment after an empty description",
         Tag(3, Frame(3, "COMM",
                      "\x01"
                      "eng\xFF\xFE\0\0\xFF\xFEx\0"s)),
         u"", u"", u"", u""},
        {"version 2 comment with a description", Tag(2, Frame(2, "COM", "\0engDesc\0Comment"s)),
         u"", u"", u"", u"Desc"},
        {"version 2 UTF-16 comment",
         Tag(2, Frame(2, "COM",
                      "\x01"
                      "eng\xFF\xFE"
                      "D\0\0\0"s)),
         u"", u"", u"", u"D"},
        {"frames too short for their text",
         Tag(3, Frame(3, "TIT2", "") + Frame(3, "TPE1", "\x01"s) +
                    Frame(3, "TALB", "\x01\xFF\xFE"s) + Frame(3, "COMM", "\0en"s)),
         u"", u"", u"", u""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Read(c.file), 1) << c.name;
        EXPECT_EQ(Title(), c.title) << c.name;
        EXPECT_EQ(Artist(), c.artist) << c.name;
        EXPECT_EQ(Album(), c.album) << c.name;
        EXPECT_EQ(Comment(), c.comment) << c.name;
        EXPECT_EQ(Genre(), u"") << c.name;
    }
}

// The cut is made at 254 bytes of text, and the byte-order mark counts among them. For UTF-16 that
// leaves 252 bytes, or 126 characters, while single-byte text gets all 254.
TEST_F(TrackTagTest, LongTextsAreKeptWhole) {
    // 300 bytes of UTF-16 keep 126 characters; single-byte text keeps 254 in every field.
    std::u16string longWide;
    for (int i = 0; i < 150; ++i)
        longWide += static_cast<char16_t>(u'A' + i % 26);
    std::string longNarrow(300, 'n');
    std::string body = Text(3, "TIT2", "\xFF\xFE"s + Utf16Le(longWide), 1) +
                       Text(3, "TPE1", longNarrow) + Text(3, "TALB", longNarrow) +
                       Frame(3, "COMM", "\0eng"s + longNarrow);
    EXPECT_EQ(Read(Tag(3, body)), 1);
    EXPECT_EQ(Title(), longWide.substr(0, 126));
    EXPECT_EQ(Artist(), std::u16string(254, u'n'));
    EXPECT_EQ(Album(), std::u16string(254, u'n'));
    EXPECT_EQ(Comment(), std::u16string(254, u'n'));

    // A UTF-8 character split by the 254-byte cut is dropped whole.
    std::string utf8 = std::string(253, 'u') + "\xED\x95\x9C";
    // The text is 253 + 3 = 256 bytes, so the cut leaves only the first byte of the last
    // character. That byte must give neither a replacement character nor a stray letter.
    EXPECT_EQ(Read(Tag(4, Text(4, "TIT2", utf8, 3))), 1);
    EXPECT_EQ(Title(), std::u16string(253, u'u'));
}

// Zeros at the front are skipped, the text then runs to the next zero or to the count, and spaces
// at the very end are dropped. The code page is chosen for the text as a whole: C7 D1 alone would
// be one Korean character, but with the lone E9 after it all four bytes are read as ISO-8859-1.
TEST(DecodeText, NarrowRules) {
    struct Case {
        const char* name;
        std::string bytes;
        // The count is signed and handed over as it stands; zero and negative counts must give an
        // empty text.
        int count;
        std::u16string text;
    } cases[] = {
        {"empty count", "abc", 0, u""},
        {"negative count", "abc", -5, u""},
        {"leading zeros skipped", "\0\0abc"s, 5, u"abc"},
        {"all zeros", std::string(30, '\0'), 30, u""},
        {"all spaces", "     ", 5, u""},
        {"stops at the first zero", "ab\0cd"s, 5, u"ab"},
        {"trailing spaces dropped", "ab   ", 5, u"ab"},
        // A zero at the end stops the scan for spaces: a zero-padded field keeps them.
        {"spaces before padding kept", "ab  \0\0"s, 6, u"ab  "},
        {"count cut to 254", std::string(400, 'z'), 400, std::u16string(254, u'z')},
        // Valid in the default code page (CP949): read in it.
        {"Korean", "\xC7\xD1\xB1\xDB", 4, u"\uD55C\uAE00"},
        // Not valid in it: read as ISO-8859-1, the tag format's own, never as U+FFFD.
        {"Latin-1 lead byte before a space", "Caf\xE9 del Mar", 12, u"Caf\u00E9 del Mar"},
        {"Latin-1 at the end", "Bj\xF6rk Gu\xF0", 9, u"Bj\u00F6rk Gu\u00F0"},
        {"a valid pair does not save the rest", "\xC7\xD1 \xE9", 4, u"\u00C7\u00D1 \u00E9"},
    };
    for (const Case& c : cases) {
        WCHAR out[TAG_TEXT_CAPACITY];
        // Filling the buffer first shows whether the decoder ends its text with a zero. If it
        // wrote nothing for a count of 0, the string built below would start with '#' instead of
        // being empty.
        std::fill(std::begin(out), std::end(out), u'#');
        DecodeNarrowText(reinterpret_cast<const BYTE*>(c.bytes.data()), out, c.count);
        EXPECT_EQ(std::u16string(out), c.text) << c.name;
    }
}

// The count covers the two bytes of the byte-order mark, and an odd byte at the end is dropped. A
// count of 5 leaves three bytes after the mark, which is one character and a half, so only "a"
// comes out; 6 gives "ab".
TEST(DecodeText, Utf16Rules) {
    struct Case {
        int count;
        std::u16string text;
    } cases[] = {{-1, u""}, {2, u""}, {3, u""}, {4, u"a"}, {5, u"a"}, {6, u"ab"}};
    // The data is longer than the largest count tried, so the count alone decides where the text
    // ends.
    std::string bytes = "\xFF\xFE"s + Utf16Le(u"abcdef");
    for (const Case& c : cases) {
        WCHAR out[TAG_TEXT_CAPACITY];
        std::fill(std::begin(out), std::end(out), u'#');
        DecodeTagText(reinterpret_cast<const BYTE*>(bytes.data()), out, c.count, 1);
        EXPECT_EQ(std::u16string(out), c.text) << c.count;
    }
}

// Artist and album are not part of the cases; they are checked once, after the loop.
struct Id3v1Case {
    const char* name;
    std::string block;
    std::u16string title, comment, genre;
};

// The ID3v1 block is the last 128 bytes of the file, with the comment in bytes 97 to 126 and the
// genre number in byte 127. Genre numbers 0 to 147 have names, and from 148 up the genre stays
// empty.
TEST_F(TrackTagTest, Id3v1Block) {
    // This fills all thirty bytes of the field. Byte 125 is then 'x', not zero, so the last two
    // bytes belong to the comment and must be kept.
    std::string comment30 = std::string(28, 'c') + "xy";
    // With byte 125 zero, byte 126 is a track number: here 'A', which must not become the text.
    std::string track = std::string(29, '\0') + "A";
    // The track case needs the check on byte 125 because narrow decoding skips leading zeros:
    // given all thirty bytes, it would pass over the 29 zeros and return "A". The padded title
    // fills its field with spaces up to the last byte, so no zero protects them and they are
    // dropped.
    const Id3v1Case cases[] = {
        {"thirty-byte comment", Id3v1("Title", "", "", comment30, 0), u"Title",
         std::u16string(28, u'c') + u"xy", u"Blues"},
        {"track number in byte 126", Id3v1("Title", "", "", track, 17), u"Title", u"", u"Rock"},
        {"last genre", Id3v1("", "", "", "", 147), u"", u"", u"Synthpop"},
        {"genre past the list", Id3v1("", "", "", "", 148), u"", u"", u""},
        {"genre 255", Id3v1("", "", "", "", 255), u"", u"", u""},
        {"long genre names whole", Id3v1("", "", "", "", 136), u"", u"", u"Christian Gangsta Rap"},
        {"space-padded title", Id3v1(std::string("Padded") + std::string(24, ' '), "", "", "", 12),
         u"Padded", u"", u"Other"},
        {"Hangul title", Id3v1("\xB3\xEB\xB7\xA1", "", "", "", 13), u"\uB178\uB798", u"", u"Pop"},
    };
    for (const Id3v1Case& c : cases) {
        // The bytes in front of the block put it at an offset other than zero, so it has to be
        // found from the end of the file.
        EXPECT_EQ(Read("audio frames" + c.block), 1) << c.name;
        EXPECT_EQ(Title(), c.title) << c.name;
        EXPECT_EQ(Comment(), c.comment) << c.name;
        EXPECT_EQ(Genre(), c.genre) << c.name;
    }
    // Here the file is nothing but the block, the smallest file that can hold an ID3v1 tag.
    EXPECT_EQ(Read(Id3v1("T", "Artist", "Album", "", 0)), 1);
    EXPECT_EQ(Artist(), u"Artist");
    EXPECT_EQ(Album(), u"Album");
    EXPECT_EQ(g_genreNames[135], std::u16string(u"Beat"));
    EXPECT_EQ(g_genreNames[140], std::u16string(u"Contemporary Christian"));
}

// An ID3v2 tag of version 4 or below decides the matter even when it is empty: the ID3v1 block is
// then not used to fill the gaps. A version above 4 is passed over and the ID3v1 block is read. A
// file with no tag, or too short for one, still gives 1 with empty texts, since -1 is kept for
// paths that cannot be read.
TEST_F(TrackTagTest, WhichTagIsRead) {
    // Title and genre both differ from what the ID3v2 tags hold, so the checks show which tag was
    // the source.
    std::string v1 = Id3v1("V1 title", "V1 artist", "", "", 17);
    struct Case {
        const char* name;
        std::string file;
        std::u16string title, genre;
    } cases[] = {
        // Only the ID3v2 tag is read, so the genre, which only ID3v1 gives, stays empty.
        {"both tags", Tag(3, Text(3, "TIT2", "V2 title")) + "audio" + v1, u"V2 title", u""},
        {"version above 4", Tag(5, Text(3, "TIT2", "V5")) + "audio" + v1, u"V1 title", u"Rock"},
        {"empty ID3v2 tag", Tag(3, "") + "audio" + v1, u"", u""},
        {"no tag at all", std::string(4000, 'a'), u"", u""},
        {"shorter than a block", "TAG", u"", u""},
        {"empty file", "", u"", u""},
        {"ID3 header cut short", "ID3\x03"s, u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.file), 1) << c.name;
        EXPECT_EQ(Title(), c.title) << c.name;
        EXPECT_EQ(Genre(), c.genre) << c.name;
    }
}

// A frame is read when it starts inside the tag. In "frame running past the tag" the stated size
// ends two bytes into the second frame, yet that frame is read because the file holds all of it; a
// frame that starts right at the tag's end is not. A version 3 extended header of size 6 takes 4 +
// 6 = 10 bytes and a version 4 one takes 6. A version 4 size of 1 is below its own four bytes, and
// the frames are then looked for right after those four.
TEST_F(TrackTagTest, WalkBounds) {
    std::string title = Text(3, "TIT2", "Inside");
    std::string stray = Text(3, "TPE1", "Stray");
    struct Case {
        const char* name;
        std::string file;
        std::u16string title, artist;
    } cases[] = {
        // Version 3 counts the extended header's size without its own 4 bytes, version 4 with.
        {"version 3 extended header", Tag(3, Big32(6) + std::string(6, '\x01') + title, 0x40),
         u"Inside", u""},
        {"version 4 extended header",
         Tag(4, Synchsafe(6) + "\x01\0"s + Text(4, "TIT2", "Inside"), 0x40), u"Inside", u""},
        {"version 4 extended header too small",
         Tag(4, Synchsafe(1) + Text(4, "TIT2", "Inside"), 0x40), u"Inside", u""},
        {"version 2 has no extended header", Tag(2, Text(2, "TT2", "Inside"), 0x40), u"Inside",
         u""},
        // The tag's size includes the extended header, so the walk stops at the tag's end.
        {"extended header counts toward the size",
         Tag(3, Big32(6) + std::string(6, '\0') + title, 0x40) + stray, u"Inside", u""},
        {"frame after the tag's end", Tag(3, title) + stray, u"Inside", u""},
        {"padding ends the walk", Tag(3, title + std::string(20, '\0') + stray), u"Inside", u""},
        {"frame running past the tag", Tag(3, title + stray, 0, title.size() + 2), u"Inside",
         u"Stray"},
        {"extended header past the end", Tag(3, Big32(0xFFFFFFF0u) + title, 0x40), u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.file), 1) << c.name;
        EXPECT_EQ(Title(), c.title) << c.name;
        EXPECT_EQ(Artist(), c.artist) << c.name;
    }
}

// Sizes come from the file and can be larger than the file or than a signed number can hold. Added
// in 32 bits, 0xFFFFFFFF would move the walk back by one byte instead of forward, and 0x80000010
// is negative as a signed value. In these cases the good title must survive, and a frame of size
// zero must not stop the walk before the title after it.
TEST_F(TrackTagTest, LyingSizesAndDamage) {
    std::string title = Text(3, "TIT2", "Kept");
    struct Case {
        const char* name;
        std::string file;
        std::u16string title;
    } cases[] = {
        {"tag size far past the file", Tag(3, title, 0, 0x0FFFFFFF), u"Kept"},
        {"frame size of 4 GiB", Tag(3, title + Frame(3, "TPE1", "x", 0xFFFFFFFFu) + title),
         u"Kept"},
        {"frame size with the top bit set",
         Tag(3, title + Frame(3, "APIC", "\0image/png\0\x03\0x"s, 0x80000010u)), u"Kept"},
        {"text frame past the file's end", Tag(3, title + Frame(3, "TIT2", "\0Lost"s, 1000)),
         u"Kept"},
        {"version 2 frame size of 16 MiB",
         Tag(2, Text(2, "TT2", "Kept") + Frame(2, "TT2", "x", 0xFFFFFF)), u"Kept"},
        {"synchsafe bytes with their top bits set",
         "ID3\x04\0\0\xFF\xFF\xFF\xFF"s + Text(4, "TIT2", "Kept"), u"Kept"},
        {"frame header cut short", Tag(3, title + "TPE1\0\0"s), u"Kept"},
        {"zero-size frames", Tag(3, Frame(3, "TIT2", "") + Frame(3, "APIC", "") + title), u"Kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.file), 1) << c.name;
        EXPECT_EQ(Title(), c.title) << c.name;
        EXPECT_EQ(g_coverData, nullptr) << c.name;
    }
}

// Cuts one file at every length from empty to whole. The size in the tag's header stays that of
// the full tag, so for the shorter lengths it is the end of the data that must stop the walk.
TEST_F(TrackTagTest, EveryTruncationKeepsWhatCameBefore) {
    std::string title = Text(3, "TIT2", "Title");
    // The literal is split because 'A' is a hexadecimal digit and would otherwise be read as part
    // of the \xFE escape.
    std::string artist = Text(3, "TPE1",
                              "\xFF\xFE"
                              "A\0"s,
                              1);
    std::string picture = Apic(3, "image/jpeg", 3, kJpeg);
    std::string file = Tag(3, title + artist + picture + Frame(3, "COMM", "\0eng\0Last"s));
    for (std::size_t length = 0; length <= file.size(); ++length) {
        // A frame cut off by the end of the file is dropped; the frames before it are kept.
        std::size_t end = 10;
        // The variable end starts behind the ten bytes of the tag header and grows by one frame
        // per statement, so these three lines must stay in the order of the frames in the file. A
        // frame counts as whole when the length reaches its last byte.
        bool titleWhole = length >= (end += title.size());
        bool artistWhole = length >= (end += artist.size());
        bool pictureWhole = length >= (end += picture.size());
        EXPECT_EQ(Read(file.substr(0, length)), pictureWhole ? 3 : 1) << length;
        EXPECT_EQ(Title(), titleWhole ? u"Title" : u"") << length;
        EXPECT_EQ(Artist(), artistWhole ? u"A" : u"") << length;
        // The comment is the last frame, so it is complete only when nothing at all is cut off.
        EXPECT_EQ(Comment(), length == file.size() ? u"Last" : u"") << length;
    }
}

TEST_F(TrackTagTest, EachReadStartsAfresh) {
    EXPECT_EQ(Read(Tag(3, Text(3, "TIT2", "First") + Apic(3, "image/png", 3, kPng))), 3);
    // The cover was not taken by the caller; the next read releases it.
    EXPECT_EQ(Read(Id3v1("Second", "", "", "", 0)), 1);
    EXPECT_EQ(Title(), u"Second");
    EXPECT_EQ(g_coverData, nullptr);
    EXPECT_EQ(g_coverSize, 0);

    // Puts a cover in place again, so that the failed read that follows has something to release.
    EXPECT_EQ(Read(Tag(3, Apic(3, "image/png", 3, kPng))), 3);
    // A failed read also clears what the last one left: the caller must not find the old cover or
    // texts after -1.
    EXPECT_EQ(ReadTrackTag((DevicePathFromHost(dir_.path() / "missing.mp3")).c_str()), -1);
    EXPECT_EQ(Title(), u"");
    EXPECT_EQ(Genre(), u"");
    EXPECT_EQ(g_coverData, nullptr);
    EXPECT_EQ(g_coverSize, 0);

    // A folder, a null path and a path of over 5000 characters all give the same -1 as a missing
    // file.
    EXPECT_EQ(ReadTrackTag(DevicePathFromHost(dir_.path()).c_str()), -1);
    EXPECT_EQ(ReadTrackTag(nullptr), -1);
    std::u16string tooLong = u"\\SD Card\\" + std::u16string(5000, u'x') + u".mp3";
    EXPECT_EQ(ReadTrackTag(tooLong.c_str()), -1);
}

// Unsynchronisation puts a zero after an 0xFF that is followed by 0xE0 or more, or by zero: FF E0
// is stored as FF 00 E0. Versions 2 and 3 flag it for the whole tag. Version 4 can flag it on a
// frame with 0x02, and the tag's flag alone must work too. Whichever way it is stored, the cover
// and title must come back byte for byte.
TEST_F(TrackTagTest, UnsynchronisedTagsReadAsWritten) {
    // A cover whose bytes hold the pairs unsynchronisation exists for, and 0xFF at its end.
    const std::string cover = "\xFF\xD8\xFF\xE0\x00\x10JFIF\xFF\x00\xFF\xFF\xE1x\xFF\xD9\xFF"s;
    const std::string apic = "\0image/jpeg\0\x03\0"s + cover;
    // The same pairs in UTF-16 text, its byte-order mark included.
    const std::u16string titleText = u"T\uE0FF\u00FF";
    // In little-endian order the last two characters are stored as FF E0 and FF 00, and the mark
    // itself is FF FE, so all three are changed by unsynchronisation.
    const std::string title = "\x01\xFF\xFE"s + Utf16Le(titleText);
    // The data length is the size before unsynchronisation, in four synchsafe bytes ahead of the
    // frame's data. With flags 0x41 a group byte comes before it, so five bytes have to be passed
    // over. The title with flag 0x01 states 7 although its data is 9 bytes long, and the whole
    // title is still expected.
    std::string dataLength = Synchsafe(static_cast<std::uint32_t>(apic.size()));
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"version 3, whole tag",
         Tag(3, Unsynchronised(Frame(3, "TIT2", title) + Apic(3, "image/jpeg", 3, cover)), 0x80)},
        {"version 2, whole tag",
         Tag(2, Unsynchronised(Frame(2, "TT2", title) + Pic("JPG", 3, cover)), 0x80)},
        {"version 4, frame flag", Tag(4, Frame4("TIT2", 0x02, Unsynchronised(title)) +
                                             Frame4("APIC", 0x02, Unsynchronised(apic)))},
        {"version 4, frame flag and data length",
         Tag(4, Frame4("TIT2", 0x00, title) +
                    Frame4("APIC", 0x03, dataLength + Unsynchronised(apic)))},
        {"version 4, tag flag alone", Tag(4,
                                          Frame4("TIT2", 0x00, Unsynchronised(title)) +
                                              Frame4("APIC", 0x00, Unsynchronised(apic)),
                                          0x80)},
        {"version 4, group and data length before the data",
         Tag(4, Frame4("TIT2", 0x00, title) + Frame4("APIC", 0x41, "\x07"s + dataLength + apic))},
        {"version 4, data length alone", Tag(4, Frame4("TIT2", 0x01, Synchsafe(7) + title) +
                                                    Frame4("APIC", 0x01, dataLength + apic))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file), 3) << c.name;
        EXPECT_EQ(Cover(), cover) << c.name;
        EXPECT_EQ(Title(), titleText) << c.name;
    }
    // Without the flags the bytes are taken as stored.
    EXPECT_EQ(Read(Tag(3, Apic(3, "image/jpeg", 3, Unsynchronised(cover)))), 3);
    EXPECT_EQ(Cover(), Unsynchronised(cover));
    // Shows that the helper did add bytes to this cover; if it had not, the check above would
    // prove nothing about the flags.
    EXPECT_NE(Cover(), cover);
    // A flag whose added bytes do not fit the frame leaves the frame out.
    EXPECT_EQ(Read(Tag(4, Frame4("APIC", 0x01, "\0\0"s) + Frame4("TIT2", 0x00, title))), 1);
    EXPECT_EQ(Title(), titleText);
    // An unsynchronised tag ends where its bytes end: nothing past it is read as a frame.
    EXPECT_EQ(Read(Tag(3, Unsynchronised(Text(3, "TIT2", "In")), 0x80, 0) + Text(3, "TPE1", "Out")),
              1);
    EXPECT_EQ(Artist(), u"");
}

TEST_F(TrackTagTest, PathsBeyondTheAnsiCodePage) {
    // Neither name survives a trip through CP949, yet both files open.
    for (const char* name : {"\xC3\xA9t\xC3\xA9.mp3", "\xF0\x9F\x8E\xB5 \xED\x95\x9C.mp3"}) {
        EXPECT_EQ(Read(Tag(3, Text(3, "TIT2", "Found")), name), 1) << name;
        EXPECT_EQ(Title(), u"Found") << name;
    }
}

TEST_F(TrackTagTest, OtherAnsiCodePage) {
    // The guard is created before the code page changes, so its destructor runs on every way out,
    // including the early return of ASSERT_TRUE.
    test::CodePageGuard restore;
    ASSERT_TRUE(SetAnsiCodePage(1252));
    EXPECT_EQ(Read(Tag(3, Text(3, "TIT2", "Caf\xE9"))), 1);
    EXPECT_EQ(Title(), u"Caf\u00E9");
}

} // namespace
