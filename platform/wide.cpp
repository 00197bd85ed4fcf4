#include "platform/wide.h"

#include <algorithm>
#include <cstdio>

// Counts UTF-16 units, not characters: a surrogate pair counts as two. The text must not be null.
std::size_t WideLength(const WCHAR* text) {
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

bool WideCopy(WCHAR* dst, std::size_t capacity, const WCHAR* src) {
    if (capacity == 0)
        return false;
    std::size_t n = WideLength(src);
    // The terminator needs a place too: five units need a capacity of 6.
    if (n + 1 > capacity) {
        dst[0] = 0;
        return false;
    }
    // Runs to n inclusive, which copies the terminator.
    for (std::size_t i = 0; i <= n; ++i)
        dst[i] = src[i];
    return true;
}

// Folds ASCII and Latin-1 capitals, 32 below their small letters: 0xC4 becomes 0xE4. 0xD7 is the
// multiplication sign and stays. Other letters are compared as they are.
static WCHAR FoldCase(WCHAR c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<WCHAR>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<WCHAR>(c + 32);
    return c;
}

// The first units that differ after folding give the sign: "B" against "a" is 98 - 97 = 1. A
// string that is the start of the other sorts first, as its zero is smaller.
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        int ca = FoldCase(*a);
        int cb = FoldCase(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int FormatWide(WCHAR* out, std::size_t capacity, const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = FormatWideV(out, capacity, format, args);
    va_end(args);
    return n;
}

// Knows %s, %d, %u, %x and %%, with a width and zero padding for the numbers. Returns the length
// without the terminator, or -1 when the text does not fit or the format is wrong.
int FormatWideV(WCHAR* out, std::size_t capacity, const WCHAR* format, std::va_list args) {
    if (capacity == 0)
        return -1;
    std::size_t n = 0;
    bool fits = true;
    auto put = [&](WCHAR c) {
        // Keeps the last place for the terminator: a capacity of 4 takes three units.
        if (n + 1 < capacity)
            out[n++] = c;
        else
            fits = false;
    };
    for (const WCHAR* p = format; *p != 0 && fits; ++p) {
        if (*p != u'%') {
            put(*p);
            continue;
        }
        ++p;
        bool zeroPad = false;
        int width = 0;
        if (*p == u'0') {
            zeroPad = true;
            ++p;
        }
        while (*p >= u'0' && *p <= u'9')
            width = width * 10 + (*p++ - u'0');
        switch (*p) {
        case u's': {
            const WCHAR* s = va_arg(args, const WCHAR*);
            // A null string prints as nothing, and a width given for %s is ignored.
            for (; s != nullptr && *s != 0; ++s)
                put(*s);
            break;
        }
        case u'd':
        case u'u':
        case u'x': {
            char digits[32];
            const char* spec = *p == u'd' ? "%0*d" : *p == u'u' ? "%0*u" : "%0*x";
            // Every number is taken as one unsigned, so callers must pass values of int size.
            unsigned value = va_arg(args, unsigned);
            if (!zeroPad)
                spec = *p == u'd' ? "%*d" : *p == u'u' ? "%*u" : "%*x";
            // The width goes in through the `*`: %02x with 10 gives "0a", %4u with 7 gives three
            // spaces and "7".
            std::snprintf(digits, sizeof digits, spec, width, value);
            for (const char* d = digits; *d != 0; ++d)
                put(static_cast<WCHAR>(*d));
            break;
        }
        case u'%':
            put(u'%');
            break;
        default:
            // An unknown conversion is an error in the program's own format text.
            fits = false;
            break;
        }
        // A format ending in a lone % stops on the terminator; without this the loop's ++p would
        // step past it.
        if (*p == 0)
            break;
    }
    if (!fits) {
        out[0] = 0;
        return -1;
    }
    out[n] = 0;
    return static_cast<int>(n);
}

// A host byte that is not part of UTF-8 (0x80 to 0xFF) kept in wide text: U+DC80 to U+DCFF.
static constexpr char16_t kKeptBytes = 0xDC00;

static bool IsKeptByte(char16_t c) {
    return c >= kKeptBytes + 0x80 && c <= kKeptBytes + 0xFF;
}

static std::string EncodeUtf8(std::u16string_view text, bool keepBytes);
static std::u16string DecodeUtf8(std::string_view text, bool keepBytes);

std::string WideToUtf8(const WCHAR* text) {
    return text ? WideToUtf8(std::u16string_view(text)) : std::string();
}

std::string WideToUtf8(std::u16string_view text) {
    return EncodeUtf8(text, false);
}

std::string WideToHostBytes(std::u16string_view text) {
    return EncodeUtf8(text, true);
}

std::u16string Utf8ToWide(std::string_view text) {
    return DecodeUtf8(text, false);
}

std::u16string HostBytesToWide(std::string_view bytes) {
    return DecodeUtf8(bytes, true);
}

bool HoldsHostBytes(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsKeptByte);
}

static std::string EncodeUtf8(std::u16string_view text, bool keepBytes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (keepBytes && IsKeptByte(text[i])) {
            out += static_cast<char>(text[i] - kKeptBytes);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

static std::u16string DecodeUtf8(std::string_view text, bool keepBytes) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (ok && extra >= 0 && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += keepBytes ? static_cast<char16_t>(kKeptBytes + b) : u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The second byte's range is what rules out overlong forms, surrogates and code points
        // above U+10FFFF; the later ones are plain continuation bytes.
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t end = i + 1;
        bool whole = more > 0;
        for (int k = 0; k < more; ++k) {
            unsigned char c = end < text.size() ? static_cast<unsigned char>(text[end]) : 0;
            if (c < low || c > high) {
                whole = false;
                break;
            }
            ++end;
            low = 0x80;
            high = 0xBF;
        }
        if (whole)
            out.append(text.substr(i, end - i));
        else
            out += "\xEF\xBF\xBD"; // U+FFFD for the bytes up to the one that breaks the sequence
        i = end;
    }
    return out;
}

// Appends to `out` without clearing it. UTF-8 letters pass through unchanged.
void EscapeControls(std::string_view text, std::string& out) {
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Doubled so that a backslash in the text cannot be mistaken for the start of an escape.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F, the second set of control characters.
            out += "\\u00";
            out += kDigits[next >> 4];
            out += kDigits[next & 15];
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string EscapeControls(std::string_view text) {
    std::string out;
    EscapeControls(text, out);
    return out;
}
