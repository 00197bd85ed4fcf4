// Code-page conversion between the handset's wide text (UTF-16) and its narrow code pages.
// CP_ACP is the ANSI code page of the handset, Korean CP949 unless --codepage chose another;
// conversions go through iconv, except that UTF-8 is decoded by the one decoder host text goes
// through (Utf8ToWide).
//
// What it cannot do: the flags argument is accepted and ignored (no MB_ERR_INVALID_CHARS, no
// WC_NO_BEST_FIT_CHARS), and code pages whose text is not byte-oriented (UTF-16, UTF-32) are
// refused.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The code page behind CP_ACP until another is chosen.
inline constexpr int kDefaultAnsiCodePage = 949;

// Chooses the code page behind CP_ACP. Returns false, and keeps the current one, for a code page
// this system cannot convert.
bool SetAnsiCodePage(int codePage);
// Back to kDefaultAnsiCodePage. Nothing is opened: a command that converts no text does not pay
// for loading the converters.
void ResetAnsiCodePage();
int GetACP();

// Narrow text to wide. sourceLength -1 means NUL-terminated, and the terminator is then converted
// and counted too. Returns the wide characters written, or with capacity 0 the characters
// needed; 0 on failure (GetLastError says why), in which case a destination with room is left
// holding an empty text. Bytes that are not valid in the code page become U+FFFD each.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
                        WCHAR* destination, int capacity);

// Wide text to narrow, with the same length, capacity and result rules. A character the code
// page cannot hold, or a lone surrogate, becomes defaultChar's first byte ('?' when null) and
// sets *usedDefaultChar.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceLength,
                        char* destination, int capacity, const char* defaultChar = nullptr,
                        BOOL* usedDefaultChar = nullptr);

// How a host name that is not UTF-8 reads: such names come from systems that wrote them in their
// code page, so the whole name is read in CP_ACP, or as ISO-8859-1 (where every byte is a
// character) when its bytes are not valid there. `name` holds its bytes as HostBytesToWide keeps
// them; a name that is UTF-8 comes back as it is.
std::u16string NameThroughCodePage(std::u16string_view name);
