#include "platform/codepage.h"

#include "platform/system.h"
#include "platform/wide.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Converters are costly to open and the program converts a few short texts per file, so each is
// opened once and kept for the life of the process.
struct Converter {
    UINT codePage;
    bool toWide;
    iconv_t handle;
};

struct ConverterCache {
    std::vector<Converter> open;
    ~ConverterCache() {
        for (const Converter& c : open)
            iconv_close(c.handle);
    }
};

// Not recursive: code holding it must not call GetACP or SetAnsiCodePage, or it would deadlock.
std::mutex g_convertersLock;
ConverterCache g_converters;
int g_ansiCodePage = kDefaultAnsiCodePage;

// An empty name means unsupported. 28592 gives ISO-8859-2 (28592 - 28590) and 1252 gives CP1252; a
// number iconv does not know shows up only when iconv_open fails.
std::string IconvName(UINT codePage) {
    switch (codePage) {
    case CP_UTF8:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    // The code page aliases and the wide Unicode forms are not narrow code pages of their own.
    case 0:
    case 1:
    case 2:
    case 3:
    case 42:
    case 1200:
    case 1201:
    case 12000:
    case 12001:
        return {};
    default:
        if (codePage >= 28591 && codePage <= 28599)
            return "ISO-8859-" + std::to_string(codePage - 28590);
        return "CP" + std::to_string(codePage);
    }
}

// Caller holds g_convertersLock. Null when iconv does not know the code page.
iconv_t FindConverter(UINT codePage, bool toWide) {
    for (const Converter& c : g_converters.open)
        if (c.codePage == codePage && c.toWide == toWide)
            return c.handle;
    std::string name = IconvName(codePage);
    if (name.empty())
        return nullptr;
    // iconv_open takes the target first. Naming UTF-16LE rather than UTF-16 fixes the byte order
    // and keeps a byte order mark out of the output.
    iconv_t handle =
        toWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    // iconv_open signals failure with -1, not null. The failure is not cached, so the next request
    // tries again.
    if (handle == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    g_converters.open.push_back({codePage, toWide, handle});
    return handle;
}

// Reads g_ansiCodePage, so the caller must hold g_convertersLock.
UINT ResolveCodePage(UINT codePage) {
    return codePage == CP_ACP ? static_cast<UINT>(g_ansiCodePage) : codePage;
}

// Runs iconv over the whole input. On a sequence it cannot convert it calls onBad(in, inLeft,
// out), which appends a stand-in to out and says how many input bytes to skip.
template <typename OnBad>
void Convert(iconv_t handle, const char* input, std::size_t length, std::string& out, OnBad onBad) {
    // The handle is reused, so any shift state left by an earlier text is cleared first.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input);
    std::size_t inLeft = length;
    char chunk[1024];
    for (;;) {
        char* next = chunk;
        std::size_t room = sizeof chunk;
        // Once the input is used up, a call with null input writes whatever the converter still
        // holds back, such as a closing shift sequence.
        bool flushing = inLeft == 0;
        std::size_t done = flushing ? iconv(handle, nullptr, nullptr, &next, &room)
                                    : iconv(handle, &in, &inLeft, &next, &room);
        // Saved before append, which may allocate and change errno.
        int error = errno;
        out.append(chunk, static_cast<std::size_t>(next - chunk));
        if (done != static_cast<std::size_t>(-1)) {
            if (flushing)
                return;
            continue;
        }
        // Only the chunk was full. Its bytes are already in out and in has advanced, so the loop
        // carries on from there.
        if (error == E2BIG)
            continue;
        if (flushing)
            return;
        // EILSEQ, or EINVAL for a sequence cut off by the end of the input. glibc's Unified Hangul
        // converter reports some invalid pairs only after reading past them, even at the end.
        std::size_t skip = std::min(onBad(in, inLeft, out), inLeft);
        in += skip;
        inLeft -= skip;
    }
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The capacity rules of MultiByteToWideChar and WideCharToMultiByte for `needed` converted
// characters.
template <typename Char>
int CopyOut(const Char* converted, std::size_t needed, Char* destination, int capacity) {
    // Capacity 0 asks only for the size, and destination may then be null.
    if (capacity == 0)
        return static_cast<int>(needed);
    // No partial text is returned: 5 characters for a capacity of 4 leave an empty string and the
    // result 0. No terminator is added on success either, so the text has one only if the source
    // length counted it.
    if (needed > static_cast<std::size_t>(capacity)) {
        destination[0] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (std::size_t i = 0; i < needed; ++i)
        destination[i] = converted[i];
    return static_cast<int>(needed);
}

} // namespace

bool SetAnsiCodePage(int codePage) {
    if (codePage <= 0)
        return false;
    std::lock_guard<std::mutex> lock(g_convertersLock);
    UINT page = static_cast<UINT>(codePage);
    // Both directions must open before the page is accepted, so a failure leaves the old one in
    // force.
    if (FindConverter(page, true) == nullptr || FindConverter(page, false) == nullptr)
        return false;
    g_ansiCodePage = codePage;
    return true;
}

void ResetAnsiCodePage() {
    std::lock_guard<std::mutex> lock(g_convertersLock);
    g_ansiCodePage = kDefaultAnsiCodePage;
}

int GetACP() {
    std::lock_guard<std::mutex> lock(g_convertersLock);
    return g_ansiCodePage;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* source, int sourceLength,
                        WCHAR* destination, int capacity) {
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (capacity > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted too, so "abc" has length 4.
    std::size_t length =
        sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    // UTF-8 has one decoder in this program, the one host text goes through.
    std::u16string utf8Text;
    bool utf8;
    {
        std::lock_guard<std::mutex> lock(g_convertersLock);
        utf8 = ResolveCodePage(codePage) == CP_UTF8;
    }
    if (utf8) {
        utf8Text = Utf8ToWide(std::string_view(source, length));
        return CopyOut(utf8Text.data(), utf8Text.size(), destination, capacity);
    }
    std::string bytes; // UTF-16LE
    {
        std::lock_guard<std::mutex> lock(g_convertersLock);
        iconv_t handle = FindConverter(ResolveCodePage(codePage), true);
        if (handle == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        Convert(handle, source, length, bytes, [](const char*, std::size_t, std::string& out) {
            // U+FFFD in little-endian order. Skipping a single byte gives a valid byte after a
            // broken lead byte its own chance to convert.
            out += "\xFD\xFF";
            return std::size_t{1};
        });
    }
    std::u16string wide(bytes.size() / 2, u'\0');
    // Units are put together byte by byte, so the host's byte order does not matter: AC 20 becomes
    // 0x20AC.
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return CopyOut(wide.data(), wide.size(), destination, capacity);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* source, int sourceLength,
                        char* destination, int capacity, const char* defaultChar,
                        BOOL* usedDefaultChar) {
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = FALSE;
    if (source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (capacity > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t units = 0;
    if (sourceLength == -1) {
        while (source[units] != 0)
            ++units;
        ++units;
    } else {
        units = static_cast<std::size_t>(sourceLength);
    }
    std::string input(units * 2, '\0');
    for (std::size_t i = 0; i < units; ++i) {
        input[2 * i] = static_cast<char>(source[i] & 0xFF);
        input[2 * i + 1] = static_cast<char>(source[i] >> 8);
    }
    char stand = defaultChar != nullptr ? defaultChar[0] : '?';
    bool usedStand = false;
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(g_convertersLock);
        iconv_t handle = FindConverter(ResolveCodePage(codePage), false);
        if (handle == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        Convert(handle, input.data(), input.size(), bytes,
                [&](const char* at, std::size_t left, std::string& out) {
                    out += stand;
                    usedStand = true;
                    if (left < 2)
                        return left;
                    unsigned unit =
                        static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8;
                    // A well-formed pair stands for one character and gets one stand-in.
                    if (IsHighSurrogate(unit) && left >= 4) {
                        unsigned low = static_cast<unsigned char>(at[2]) |
                                       static_cast<unsigned char>(at[3]) << 8;
                        if (IsLowSurrogate(low))
                            return std::size_t{4};
                    }
                    return std::size_t{2};
                });
    }
    // Reported even when only the size was asked for or the buffer proves too small.
    if (usedDefaultChar != nullptr && usedStand)
        *usedDefaultChar = TRUE;
    return CopyOut(bytes.data(), bytes.size(), destination, capacity);
}

std::u16string NameThroughCodePage(std::u16string_view name) {
    if (!HoldsHostBytes(name))
        return std::u16string(name);
    std::string bytes = WideToHostBytes(name);
    int length = static_cast<int>(bytes.size());
    std::u16string shown(bytes.size(), u'\0');
    int written = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, shown.data(), length);
    shown.resize(static_cast<std::size_t>(written));
    if (written == 0 || shown.find(u'\uFFFD') != std::u16string::npos) {
        shown.clear();
        for (char b : bytes)
            shown += static_cast<char16_t>(static_cast<unsigned char>(b));
    }
    return shown;
}
