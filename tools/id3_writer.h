// Writing ID3 tags, for the sample music files, the tag reader's tests and the benchmarks:
// version 2.2, 2.3 and 2.4 tags with text, comment and picture frames, and the 128-byte version 1
// block. Texts are given in UTF-8 and stored in the frame's encoding: the handset's reader
// understands UTF-16 with a byte-order mark and the single-byte Korean code page (CP949), and is
// tested against the other two. Tags made wrong on purpose are built from the same pieces with
// their contents given byte for byte ("Bytes" functions) and sizes that claim what they like.
#pragma once

#include <cstdint>
#include <iconv.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace id3 {

using Bytes = std::vector<std::uint8_t>;

enum class Encoding : std::uint8_t { Cp949 = 0, Utf16 = 1, Utf16Be = 2, Utf8 = 3 };

[[noreturn]] inline void Fail(const std::string& what) {
    throw std::invalid_argument("ID3 writer: " + what);
}

inline Bytes Raw(std::string_view bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

inline Bytes Convert(std::string_view utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        Fail(std::string("iconv cannot convert to ") + to);
    std::string in(utf8);
    Bytes out(in.size() * 4 + 8);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    auto* dst = reinterpret_cast<char*>(out.data());
    std::size_t dstLeft = out.size();
    std::size_t converted = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (converted == static_cast<std::size_t>(-1))
        Fail("text not representable: " + in);
    out.resize(out.size() - dstLeft);
    return out;
}

inline Bytes Cp949(std::string_view utf8) {
    return Convert(utf8, "CP949");
}

inline Bytes Utf16Le(std::string_view utf8) {
    return Convert(utf8, "UTF-16LE");
}

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline void Append(Bytes& out, std::string_view ascii) {
    out.insert(out.end(), ascii.begin(), ascii.end());
}

// The zero unit that ends a text: two bytes in the UTF-16 encodings.
inline Bytes Terminator(std::uint8_t encoding) {
    return encoding == 1 || encoding == 2 ? Bytes{0, 0} : Bytes{0};
}

// The text in the given encoding, with its byte-order mark for UTF-16, optionally terminated.
inline Bytes EncodedText(Encoding encoding, std::string_view utf8, bool terminated) {
    Bytes out;
    switch (encoding) {
    case Encoding::Cp949:
        out = Cp949(utf8);
        break;
    case Encoding::Utf16:
        out = {0xFF, 0xFE};
        Append(out, Utf16Le(utf8));
        break;
    case Encoding::Utf16Be:
        out = Convert(utf8, "UTF-16BE");
        break;
    case Encoding::Utf8:
        out = Raw(utf8);
        break;
    }
    if (terminated)
        Append(out, Terminator(static_cast<std::uint8_t>(encoding)));
    return out;
}

// A text frame's data: the encoding byte, then the text as stored.
inline Bytes TextBytes(std::uint8_t encoding, const Bytes& stored) {
    Bytes out{encoding};
    Append(out, stored);
    return out;
}

inline Bytes TextData(Encoding encoding, std::string_view utf8, bool terminated = false) {
    return TextBytes(static_cast<std::uint8_t>(encoding), EncodedText(encoding, utf8, terminated));
}

// Comment and unsynchronised-lyrics frames share this shape.
inline Bytes CommentData(Encoding encoding, std::string_view description, std::string_view text) {
    Bytes out{static_cast<std::uint8_t>(encoding)};
    Append(out, "kor");
    Append(out, EncodedText(encoding, description, true));
    Append(out, EncodedText(encoding, text, false));
    return out;
}

// A picture frame's data with the description as stored; its terminator is added.
inline Bytes ApicBytes(std::uint8_t encoding, std::string_view mime, std::uint8_t pictureType,
                       const Bytes& description, const Bytes& picture) {
    Bytes out{encoding};
    Append(out, mime);
    out.push_back(0);
    out.push_back(pictureType);
    Append(out, description);
    Append(out, Terminator(encoding));
    Append(out, picture);
    return out;
}

inline Bytes ApicData(Encoding encoding, std::string_view mime, std::uint8_t pictureType,
                      std::string_view description, const Bytes& picture) {
    return ApicBytes(static_cast<std::uint8_t>(encoding), mime, pictureType,
                     EncodedText(encoding, description, false), picture);
}

// Version 2.2 picture frame: a three-letter format in place of the MIME type.
inline Bytes PicBytes(std::uint8_t encoding, std::string_view format, std::uint8_t pictureType,
                      const Bytes& description, const Bytes& picture) {
    Bytes out{encoding};
    Append(out, format.substr(0, 3));
    out.push_back(pictureType);
    Append(out, description);
    Append(out, Terminator(encoding));
    Append(out, picture);
    return out;
}

inline Bytes PicData(Encoding encoding, std::string_view format, std::uint8_t pictureType,
                     std::string_view description, const Bytes& picture) {
    return PicBytes(static_cast<std::uint8_t>(encoding), format, pictureType,
                    EncodedText(encoding, description, false), picture);
}

inline void PutBe(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutSynchsafe(Bytes& out, std::uint32_t v) {
    if (v >= (1u << 28))
        Fail("size too large for a synchsafe integer");
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((v >> (7 * i)) & 0x7F));
}

struct Frame {
    std::string id;
    Bytes data;
    // When set, the size written in the frame header instead of the data's real length.
    std::optional<std::uint32_t> claimedSize = std::nullopt;
    // The second flag byte of versions 3 and 4, which says how the data is stored.
    std::uint8_t formatFlags = 0;
};

struct TagLayout {
    int version = 3; // 2, 3 or 4
    bool extendedHeader = false;
    std::uint32_t padding = 0;
    // When set, the size written in the tag header instead of the real one.
    std::optional<std::uint32_t> claimedSize = std::nullopt;
};

inline Bytes FrameBytes(int version, const Frame& frame) {
    Bytes out;
    std::size_t idLength = version == 2 ? 3 : 4;
    if (frame.id.size() != idLength)
        Fail("frame identifier of the wrong length: " + frame.id);
    Append(out, frame.id);
    std::uint32_t size = frame.claimedSize.value_or(static_cast<std::uint32_t>(frame.data.size()));
    if (version == 2)
        PutBe(out, size, 3);
    else if (version == 3)
        PutBe(out, size, 4);
    else
        PutSynchsafe(out, size);
    if (version != 2)
        out.insert(out.end(), {0, frame.formatFlags});
    Append(out, frame.data);
    return out;
}

// Unsynchronisation as a tag writer applies it: a zero byte after every 0xFF that is followed by
// 0xE0 or more, by a zero byte, or by nothing.
inline Bytes Unsynchronised(const Bytes& bytes) {
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        std::uint8_t next = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        if (bytes[i] == 0xFF && (next >= 0xE0 || next == 0))
            out.push_back(0);
    }
    return out;
}

// The ten-byte header with these flags, then the body as given; the size is the body's unless
// one is claimed.
inline Bytes TagBytes(int version, std::uint8_t flags, const Bytes& body,
                      std::optional<std::uint32_t> claimedSize = std::nullopt) {
    Bytes out;
    Append(out, "ID3");
    out.push_back(static_cast<std::uint8_t>(version));
    out.push_back(0); // revision
    out.push_back(flags);
    PutSynchsafe(out, claimedSize.value_or(static_cast<std::uint32_t>(body.size())));
    Append(out, body);
    return out;
}

inline Bytes BuildTag(const TagLayout& layout, const std::vector<Frame>& frames) {
    Bytes body;
    if (layout.extendedHeader) {
        if (layout.version == 3) {
            // size of what follows, then two flag bytes and the four-byte padding size
            PutBe(body, 6, 4);
            body.insert(body.end(), {0, 0});
            PutBe(body, layout.padding, 4);
        } else if (layout.version == 4) {
            // size including itself, one byte counting the flag bytes, one flag byte
            PutSynchsafe(body, 6);
            body.insert(body.end(), {1, 0});
        }
    }
    for (const Frame& frame : frames)
        Append(body, FrameBytes(layout.version, frame));
    body.insert(body.end(), layout.padding, 0);
    return TagBytes(layout.version, layout.extendedHeader && layout.version >= 3 ? 0x40 : 0, body,
                    layout.claimedSize);
}

// CP949 bytes cut to at most `limit` without splitting a two-byte character.
inline Bytes Cp949Field(std::string_view utf8, std::size_t limit) {
    Bytes text = Cp949(utf8);
    std::size_t keep = 0;
    while (keep < text.size()) {
        std::size_t step = text[keep] >= 0x81 ? 2 : 1;
        if (keep + step > limit)
            break;
        keep += step;
    }
    text.resize(keep);
    return text;
}

// The version 1 block's fields as stored. Each is cut to its width (30 bytes, the year 4) and
// padded; the comment's last two bytes hold a track number when the first of them is zero.
struct Id3v1Fields {
    Bytes title, artist, album, year, comment;
    std::uint8_t genre = 255;
};

inline Bytes Id3v1Block(const Id3v1Fields& fields, std::uint8_t pad = 0) {
    Bytes out;
    Append(out, "TAG");
    auto field = [&](Bytes text, std::size_t width) {
        text.resize(width, pad);
        Append(out, text);
    };
    field(fields.title, 30);
    field(fields.artist, 30);
    field(fields.album, 30);
    field(fields.year, 4);
    field(fields.comment, 30);
    out.push_back(fields.genre);
    return out;
}

struct Id3v1 {
    std::string_view title, artist, album, year, comment;
    std::uint8_t track = 0; // 0: the comment takes all 30 bytes
    std::uint8_t genre = 255;
};

// Fields are padded with zero bytes, or with spaces when `spacePadded`, as older taggers did.
inline Bytes BuildId3v1(const Id3v1& tag, bool spacePadded = false) {
    std::uint8_t pad = spacePadded ? ' ' : 0;
    Id3v1Fields fields{Cp949Field(tag.title, 30),
                       Cp949Field(tag.artist, 30),
                       Cp949Field(tag.album, 30),
                       Cp949Field(tag.year, 4),
                       Cp949Field(tag.comment, tag.track ? 28 : 30),
                       tag.genre};
    if (tag.track) {
        fields.comment.resize(28, pad);
        fields.comment.push_back(0);
        fields.comment.push_back(tag.track);
    }
    return Id3v1Block(fields, pad);
}

} // namespace id3
