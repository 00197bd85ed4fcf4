// Builds ID3 tags byte by byte for the tag reader's suites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tagbuild {

inline std::string Big32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

inline std::string Synchsafe(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A frame whose header declares `size` (default: the data's length).
inline std::string Frame(int version, const std::string& id, const std::string& data,
                         std::int64_t size = -1) {
    std::uint32_t n =
        size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(size);
    if (version < 3)
        return id + Big32(n).substr(1) + data;
    return id + (version == 3 ? Big32(n) : Synchsafe(n)) + std::string(2, '\0') + data;
}

// The 10-byte header and the body; the size covers the body unless given.
inline std::string Tag(int version, const std::string& body, int flags = 0,
                       std::int64_t size = -1) {
    std::uint32_t n =
        size < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(size);
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           Synchsafe(n) + body;
}

inline std::string Text(int version, const std::string& id, const std::string& text,
                        int encoding = 0) {
    return Frame(version, id, static_cast<char>(encoding) + text);
}

inline std::string Apic(int version, const std::string& mime, int type, const std::string& picture,
                        const std::string& description = "", int encoding = 0) {
    std::string terminator(encoding == 1 || encoding == 2 ? 2 : 1, '\0');
    return Frame(version, "APIC",
                 static_cast<char>(encoding) + mime + '\0' + static_cast<char>(type) + description +
                     terminator + picture);
}

inline std::string Pic(const std::string& format, int type, const std::string& picture) {
    return Frame(2, "PIC",
                 std::string(1, '\0') + format + static_cast<char>(type) + '\0' + picture);
}

// A 30-byte ID3v1 field: the text, zero-padded.
inline std::string Field(const std::string& text, std::size_t width = 30) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
}

inline std::string Id3v1(const std::string& title, const std::string& artist,
                         const std::string& album, const std::string& comment30, int genre) {
    return "TAG" + Field(title) + Field(artist) + Field(album) + "2009" + Field(comment30) +
           static_cast<char>(genre);
}

inline std::string Utf16Le(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

inline std::string Utf16Be(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tagbuild
