#include "platform/codepage.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The explicit length keeps a terminator out of the result. A failed call returns 0 and so gives
// an empty string, as would text needing more than 64 units.
std::u16string ToWide(UINT codePage, const std::string& bytes) {
    WCHAR out[64];
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out, 64);
    return std::u16string(out, static_cast<std::size_t>(n));
}

std::string ToNarrow(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr) {
    char out[64];
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out, 64,
                                nullptr, usedDefault);
    return std::string(out, static_cast<std::size_t>(n));
}

// One row type serves both directions: NarrowToWide feeds bytes and expects wide, WideToNarrow the
// reverse. Replaced characters do not convert back, so each test has its own table.
struct NarrowCase {
    const char* name;
    UINT codePage;
    std::string bytes;
    std::u16string wide;
};

TEST(CodePage, NarrowToWide) {
    const NarrowCase cases[] = {
        {"ascii", CP_ACP, "abc", u"abc"},
        {"hangul", CP_ACP, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
        // Only the unified Hangul code (not plain EUC-KR) has this pair.
        {"cp949 extension", 949, "\x81\x41", u"\uAC02"},
        {"invalid lead byte", CP_ACP,
         "\xFF"
         "a",
         u"\uFFFDa"},
        {"bad trail byte", CP_ACP, "\x81 x", u"\uFFFD x"},
        {"lead byte at the end", CP_ACP, "a\xC7", u"a\uFFFD"},
        // The converter reads past this pair before it says it is invalid.
        {"invalid pair at the end", CP_ACP, "a\xA2\xE8", u"a\uFFFD"},
        {"utf-8 hangul", CP_UTF8, "\xED\x95\x9C", u"\uD55C"},
        {"utf-8 astral", CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"utf-8 cut short", CP_UTF8, "a\xC3", u"a\uFFFD"},
        {"utf-8 surrogate", CP_UTF8, "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
        {"windows-1252", 1252, "\x80", u"\u20AC"},
    };
    for (const NarrowCase& c : cases)
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide) << c.name;
}

TEST(CodePage, WideToNarrow) {
    const NarrowCase cases[] = {
        {"hangul", CP_ACP, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
        {"not in cp949", CP_ACP, "a?b", u"a\U0001F600b"},
        {"lone surrogate", CP_ACP, "?x", u"\xD800x"},
        {"utf-8", CP_UTF8, "\xED\x95\x9C", u"\uD55C"},
        {"utf-8 lone surrogate", CP_UTF8, "?", u"\xDC00"},
    };
    for (const NarrowCase& c : cases)
        EXPECT_EQ(ToNarrow(c.codePage, c.wide), c.bytes) << c.name;

    BOOL used = FALSE;
    ToNarrow(CP_ACP, u"\uD55C", &used);
    EXPECT_FALSE(used);
    // The emoji has no code in 949 (the table above gets ? for it), so the flag must turn TRUE.
    ToNarrow(CP_ACP, u"\u00E9\U0001F600", &used);
    EXPECT_TRUE(used);
    char out[8];
    // The surrogate pair is two UTF-16 units but one character, so it gives a single #; -1 adds
    // the terminator, which makes 2.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\U0001F600", -1, out, 8, "#", nullptr), 2);
    EXPECT_STREQ(out, "#");
}

TEST(CodePage, LengthAndCapacityRules) {
    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'*');
    // -1: the terminator is converted and counted; an explicit length converts just that.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"ab\0*", 4));
    std::fill(std::begin(wide), std::end(wide), u'*');
    // Three bytes are one two-byte Hangul and x: two units and no terminator, so wide[2] keeps its
    // star.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC7\xD1xy", 3, wide, 8), 2);
    EXPECT_EQ(std::u16string(wide, 3), u"\uD55Cx*");
    // Capacity 0 asks for the size and writes nothing.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC7\xD1\xB1\xDB", -1, nullptr, 0), 3);

    // Too small: failure, an empty text, and nothing written past the capacity.
    std::fill(std::begin(wide), std::end(wide), u'*');
    SetLastError(0);
    // Four letters and the terminator need 5 units, one more than the capacity given.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[4], u'*');

    char narrow[8];
    std::fill(std::begin(narrow), std::end(narrow), '*');
    // Two Hangul take two bytes each and the terminator one, 5 in all: a capacity of 4 fails, and
    // 5 below fits exactly.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\uD55C\uAE00", -1, narrow, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(narrow[0], 0);
    EXPECT_EQ(narrow[4], '*');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\uD55C\uAE00", -1, narrow, 5), 5);
    EXPECT_STREQ(narrow, "\xC7\xD1\xB1\xDB");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\uD55C", -1, nullptr, 0), 3);

    // Arguments no conversion can use.
    SetLastError(0);
    // An explicit length of 0 counts as an error, not as an empty text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", -2, narrow, 8), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", 1, nullptr, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(1200, 0, "a", 1, wide, 8), 0);
}

TEST(CodePage, AnsiCodePageIsSelectable) {
    // SetAnsiCodePage changes what CP_ACP means for later calls too, so the guard must exist
    // before the first change.
    test::CodePageGuard restore;
    EXPECT_EQ(GetACP(), 949);
    EXPECT_FALSE(SetAnsiCodePage(99999));
    EXPECT_FALSE(SetAnsiCodePage(1200)); // wide, not a narrow code page
    EXPECT_FALSE(SetAnsiCodePage(0));
    // A refused call leaves the earlier selection in force.
    EXPECT_EQ(GetACP(), 949);
    EXPECT_EQ(ToWide(CP_ACP, "\xC7\xD1"), u"\uD55C");

    ASSERT_TRUE(SetAnsiCodePage(1252));
    EXPECT_EQ(GetACP(), 1252);
    EXPECT_EQ(ToWide(CP_ACP, "\x80\xE9"), u"\u20AC\u00E9");
    EXPECT_EQ(ToNarrow(CP_ACP, u"\u00E9\uD55C"), "\xE9?");

    ASSERT_TRUE(SetAnsiCodePage(28591));
    // ISO 8859-1 maps each byte to the code point of the same value, so 0x80 is U+0080 here but
    // the euro sign under 1252 above.
    EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u0080");
    ASSERT_TRUE(SetAnsiCodePage(65001));
    EXPECT_EQ(ToWide(CP_ACP, "\xED\x95\x9C"), u"\uD55C");
}

// Host names keep the bytes that are not UTF-8, so that every name comes back as it was; a name
// that is UTF-8 reads as it always did.
TEST(HostNames, EveryByteStringComesBackWhole) {
    struct Case {
        const char* name;
        std::string bytes;
        bool kept; // some byte is not part of UTF-8
    };
    const Case cases[] = {
        {"ASCII", "song.mp3", false},
        {"UTF-8", "노래 😀.mp3", false},
        {"Latin-1", "Caf\xe9.mp3", true},
        {"CP949", "\xb3\xeb\xb7\xa1.mp3", true},
        {"cut short", "\xc3", true},
        {"overlong slash", "\xc0\xaf", true},
        {"encoded surrogate", "\xed\xa0\x80", true},
        {"above U+10FFFF", "\xf4\x90\x80\x80", true},
        {"every high byte",
         [] {
             std::string all;
             for (int b = 0x80; b <= 0xFF; ++b)
                 all += static_cast<char>(b);
             return all;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string wide = HostBytesToWide(c.bytes);
        EXPECT_EQ(WideToHostBytes(wide), c.bytes);
        EXPECT_EQ(HoldsHostBytes(wide), c.kept);
        if (!c.kept) {
            EXPECT_EQ(wide, Utf8ToWide(c.bytes));
        }
    }
    // Elsewhere such a unit is no byte: plain UTF-8 writes it as U+FFFD.
    EXPECT_EQ(WideToUtf8(HostBytesToWide("\xe9")), "\xEF\xBF\xBD");
}

// A name that is not UTF-8 reads in the code page where it is valid there, else as ISO-8859-1.
TEST(HostNames, ANameThatIsNotUtf8ReadsThroughTheCodePage) {
    test::CodePageGuard restore;
    struct Case {
        int codePage;
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {949, "\xb3\xeb\xb7\xa1.mp3", u"노래.mp3"},
        {949, "Caf\xe9.mp3", u"Café.mp3"}, // not valid in CP949
        {949, "노래.mp3", u"노래.mp3"},    // UTF-8 stays as it is
        {1252, "Caf\xe9 \x80.mp3", u"Café €.mp3"},
        {1252, "\x81", u"\u0081"}, // no character in 1252
        {65001, "Caf\xe9.mp3", u"Café.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(SetAnsiCodePage(c.codePage));
        EXPECT_EQ(NameThroughCodePage(HostBytesToWide(c.bytes)), c.shown);
    }
}

} // namespace
