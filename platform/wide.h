// Wide (UTF-16) text helpers of the handset's run-time library, and the conversions to and from
// the host's UTF-8. Host paths and host text are UTF-8; only platform/ converts.
#pragma once

#include "platform/types.h"

#include <cstdarg>
#include <string>
#include <string_view>

std::size_t WideLength(const WCHAR* text);

// Copies src into dst of `capacity` characters. Returns false, and leaves dst empty, when src
// with its terminator does not fit.
bool WideCopy(WCHAR* dst, std::size_t capacity, const WCHAR* src);

// Case-insensitive comparison after folding each character to lower case (ASCII and Latin-1).
int _wcsicmp(const WCHAR* a, const WCHAR* b);

// Formats into out, which holds `capacity` characters. Understands %s (const WCHAR*), %d, %u,
// %x, %0Nd and %%. Returns the characters written, or -1 when the result does not fit, in which
// case out is left empty rather than cut.
int FormatWide(WCHAR* out, std::size_t capacity, const WCHAR* format, ...);
int FormatWideV(WCHAR* out, std::size_t capacity, const WCHAR* format, std::va_list args);

// The handset's wsprintfW, bound to the size of the buffer it writes.
template <std::size_t N, typename... Args>
int wsprintfW(WCHAR (&out)[N], const WCHAR* format, Args... args) {
    return FormatWide(out, N, format, args...);
}

std::string WideToUtf8(std::u16string_view text);
std::string WideToUtf8(const WCHAR* text);
// Malformed UTF-8 becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view text);

// Host names are bytes, and not every one is UTF-8. These keep each byte that is not part of
// UTF-8 as one of U+DC80 to U+DCFF (as Python's surrogateescape does), so that the wide form of
// any host name names the same file again.
std::u16string HostBytesToWide(std::string_view bytes);
std::string WideToHostBytes(std::u16string_view text);
// Whether the text holds such a kept byte: the name it came from is not UTF-8.
bool HoldsHostBytes(std::u16string_view text);

// The text as well-formed UTF-8, for writers whose readers refuse anything else (XML, HTML).
// Each maximal part of an ill-formed sequence becomes one U+FFFD, as web browsers decode it:
// overlong forms, surrogates, code points above U+10FFFF, lead bytes C0, C1 and F5 to FF, and
// sequences cut short.
std::string ValidUtf8(std::string_view text);

// Appends the text with its control characters written as escapes: \n, \t, \r, \xHH for the
// other C0 controls and DEL, \u00HH for U+0080 to U+009F; and the backslash itself as \\. Every
// name the program prints (a path in a message, a line of --scan) goes through this, so that no
// name can move the terminal's cursor or recolour it, and each printed name maps back to one.
void EscapeControls(std::string_view text, std::string& out);
std::string EscapeControls(std::string_view text);
