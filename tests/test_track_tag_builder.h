// The tag reader's suites write their tags as byte strings, most of them wrong on purpose, with
// every text given as stored; the bytes come from the ID3 writer the sample card is made with.
#pragma once

#include "tools/id3_writer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tagbuild {

inline std::string String(const id3::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::optional<std::uint32_t> Claimed(std::int64_t size) {
    if (size < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(size);
}

inline std::string Big32(std::uint32_t n) {
    id3::Bytes out;
    id3::PutBe(out, n, 4);
    return String(out);
}

inline std::string Synchsafe(std::uint32_t n) {
    id3::Bytes out;
    id3::PutSynchsafe(out, n);
    return String(out);
}

// A frame whose header declares `size` (default: the data's length).
inline std::string Frame(int version, const std::string& id, const std::string& data,
                         std::int64_t size = -1) {
    return String(id3::FrameBytes(version, {id, id3::Raw(data), Claimed(size)}));
}

// A version 4 frame with these format flags, the data stored as given.
inline std::string Frame4(const std::string& id, int formatFlags, const std::string& stored) {
    return String(id3::FrameBytes(
        4, {id, id3::Raw(stored), std::nullopt, static_cast<std::uint8_t>(formatFlags)}));
}

inline std::string Unsynchronised(const std::string& bytes) {
    return String(id3::Unsynchronised(id3::Raw(bytes)));
}

// The 10-byte header and the body; the size covers the body unless given.
inline std::string Tag(int version, const std::string& body, int flags = 0,
                       std::int64_t size = -1) {
    return String(
        id3::TagBytes(version, static_cast<std::uint8_t>(flags), id3::Raw(body), Claimed(size)));
}

inline std::string Text(int version, const std::string& id, const std::string& text,
                        int encoding = 0) {
    return Frame(version, id,
                 String(id3::TextBytes(static_cast<std::uint8_t>(encoding), id3::Raw(text))));
}

inline std::string Apic(int version, const std::string& mime, int type, const std::string& picture,
                        const std::string& description = "", int encoding = 0) {
    return Frame(version, "APIC",
                 String(id3::ApicBytes(static_cast<std::uint8_t>(encoding), mime,
                                       static_cast<std::uint8_t>(type), id3::Raw(description),
                                       id3::Raw(picture))));
}

inline std::string Pic(const std::string& format, int type, const std::string& picture) {
    return Frame(
        2, "PIC",
        String(id3::PicBytes(0, format, static_cast<std::uint8_t>(type), {}, id3::Raw(picture))));
}

// An ID3v1 block of the year 2009, its fields zero-padded; `comment30` takes all 30 bytes.
inline std::string Id3v1(const std::string& title, const std::string& artist,
                         const std::string& album, const std::string& comment30, int genre) {
    return String(
        id3::Id3v1Block({id3::Raw(title), id3::Raw(artist), id3::Raw(album), id3::Raw("2009"),
                         id3::Raw(comment30), static_cast<std::uint8_t>(genre)}));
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
