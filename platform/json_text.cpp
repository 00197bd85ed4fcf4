/*
 * Turns arbitrary bytes into a quoted JSON literal in one pass. At each position the UTF-8 check
 * decides how many bytes belong together, and JsonQuoted escapes or copies that unit, then steps
 * past it.
 */
#include "platform/json_text.h"

#include <cstdio>

namespace {

void AppendJsonEscape(std::string& out, unsigned code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned lead = b(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Comes before the continuation bytes are read, so a sequence cut off by the end of the text
    // counts as malformed and is not read past.
    if (length == 0 || length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // The second byte alone settles these: E0 80 would begin an overlong form, ED A0 a surrogate.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) ||
        (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return length;
}

} // namespace

std::string JsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = Utf8SequenceLength(utf8.substr(i));
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (length == 0) {
            AppendJsonEscape(out, 0xDC00 | c);
            length = 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            AppendJsonEscape(out, c);
        } else if (c == 0xC2 && next <= 0x9F) {
            // After C2 the second byte equals the code point: C2 85 is U+0085.
            AppendJsonEscape(out, next);
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    out += '"';
    return out;
}
