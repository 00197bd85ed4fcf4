// Text from files made well-formed UTF-8 for writers whose readers refuse anything else: each
// ill-formed form against what a browser's decoder makes of it.
#include "platform/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

#define R "\xEF\xBF\xBD" // U+FFFD

TEST(ValidUtf8, EachIllFormedPartBecomesOneReplacementCharacter) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes, expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII with a NUL and controls, kept", "a\0b\x1b\x7f"s, "a\0b\x1b\x7f"s},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
        {"the edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"},
        {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"U+D7FF and U+E000 beside the surrogates", "\xED\x9F\xBF\xEE\x80\x80",
         "\xED\x9F\xBF\xEE\x80\x80"},
        // Overlong forms: the lead byte alone is the ill-formed part, then each continuation.
        {"overlong '/' in two bytes", "\xC0\xAF", R R},
        {"overlong U+007F in two bytes", "\xC1\xBF", R R},
        {"overlong '/' in three bytes", "\xE0\x80\xAF", R R R},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", R R R},
        {"overlong '/' in four bytes", "\xF0\x80\x80\xAF", R R R R},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", R R R R},
        {"surrogate U+D800", "\xED\xA0\x80", R R R},
        {"surrogate U+DFFF", "\xED\xBF\xBF", R R R},
        {"a surrogate pair as CESU-8", "\xED\xA0\xBD\xED\xB8\x80", R R R R R R},
        {"U+110000", "\xF4\x90\x80\x80", R R R R},
        {"lead byte F5", "\xF5\x80\x80\x80", R R R R},
        {"lead bytes F8, FC, FE, FF", "\xF8\xFC\xFE\xFF", R R R R},
        {"a lone continuation byte", "a\x80z", "a" R "z"},
        {"continuation bytes in a row", "\xBF\xBF", R R},
        // Cut short: what was there of the sequence is one part.
        {"three bytes cut after two, then ASCII", "\xE2\x82z", R "z"},
        {"four bytes cut after three, at the end", "\xF0\x9D\x84", R},
        {"two bytes cut by another lead byte", "\xC3\xC3\xA9", R "\xC3\xA9"},
        {"a lead byte at the end", "ok\xC3", "ok" R},
        {"well-formed around ill-formed", "\xC3\xA9\xFF\xE2\x82\xAC", "\xC3\xA9" R "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.bytes), c.expected) << c.what;
        // What it gives is what it keeps.
        EXPECT_EQ(ValidUtf8(c.expected), c.expected) << c.what;
    }
}

#undef R

} // namespace
