// Writing ID3 tags for the sample music files: version 2.2, 2.3 and 2.4 tags with text, comment
// and picture frames, and the 128-byte version 1 block. Texts are given in UTF-8 and stored
// either as UTF-16 with a little-endian byte-order mark or in the single-byte Korean code page
// (CP949), the two forms the handset's reader understands.
#pragma once

#include "image_files.h"

#include <cerrno>
#include <iconv.h>
#include <string>
#include <string_view>

namespace id3 {

using gen::Bytes;

enum class Encoding : std::uint8_t { Cp949 = 0, Utf16 = 1 };

inline Bytes Convert(std::string_view utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        gen::Fail("iconv cannot convert to ", to);
    std::string in(utf8);
    Bytes out(in.size() * 4 + 8);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    auto* dst = reinterpret_cast<char*>(out.data());
    std::size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        gen::Fail("text not representable: ", in.c_str());
    iconv_close(cd);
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

// The text in the given encoding, with its byte-order mark for UTF-16, optionally terminated.
inline Bytes EncodedText(Encoding encoding, std::string_view utf8, bool terminated) {
    Bytes out;
    if (encoding == Encoding::Utf16) {
        out = {0xFF, 0xFE};
        Append(out, Utf16Le(utf8));
        if (terminated)
            out.insert(out.end(), {0, 0});
    } else {
        out = Cp949(utf8);
        if (terminated)
            out.push_back(0);
    }
    return out;
}

inline Bytes TextData(Encoding encoding, std::string_view utf8, bool terminated = false) {
    Bytes out{static_cast<std::uint8_t>(encoding)};
    Append(out, EncodedText(encoding, utf8, terminated));
    return out;
}

// Comment and unsynchronised-lyrics frames share this shape.
inline Bytes CommentData(Encoding encoding, std::string_view description, std::string_view text) {
    Bytes out{static_cast<std::uint8_t>(encoding)};
    Append(out, "kor");
    Append(out, EncodedText(encoding, description, true));
    Append(out, EncodedText(encoding, text, false));
    return out;
}

inline Bytes ApicData(Encoding encoding, std::string_view mime, std::uint8_t pictureType,
                      std::string_view description, const Bytes& picture) {
    Bytes out{static_cast<std::uint8_t>(encoding)};
    Append(out, mime);
    out.push_back(0);
    out.push_back(pictureType);
    Append(out, EncodedText(encoding, description, true));
    Append(out, picture);
    return out;
}

// Version 2.2 picture frame: a three-letter format in place of the MIME type.
inline Bytes PicData(Encoding encoding, std::string_view format, std::uint8_t pictureType,
                     std::string_view description, const Bytes& picture) {
    Bytes out{static_cast<std::uint8_t>(encoding)};
    Append(out, format.substr(0, 3));
    out.push_back(pictureType);
    Append(out, EncodedText(encoding, description, true));
    Append(out, picture);
    return out;
}

inline void PutBe(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutSynchsafe(Bytes& out, std::uint32_t v) {
    if (v >= (1u << 28))
        gen::Fail("size too large for a synchsafe integer");
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((v >> (7 * i)) & 0x7F));
}

struct Frame {
    std::string id;
    Bytes data;
    // When set, the size written in the frame header instead of the data's real length.
    std::uint32_t claimedSize = 0;
};

struct TagLayout {
    int version = 3; // 2, 3 or 4
    bool extendedHeader = false;
    std::uint32_t padding = 0;
    // When set, the size written in the tag header instead of the real one.
    std::uint32_t claimedSize = 0;
};

inline Bytes FrameBytes(int version, const Frame& frame) {
    Bytes out;
    std::size_t idLength = version == 2 ? 3 : 4;
    if (frame.id.size() != idLength)
        gen::Fail("frame identifier of the wrong length: ", frame.id.c_str());
    Append(out, frame.id);
    auto size =
        frame.claimedSize ? frame.claimedSize : static_cast<std::uint32_t>(frame.data.size());
    if (version == 2)
        PutBe(out, size, 3);
    else if (version == 3)
        PutBe(out, size, 4);
    else
        PutSynchsafe(out, size);
    if (version != 2)
        out.insert(out.end(), {0, 0}); // frame flags
    Append(out, frame.data);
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

    Bytes out;
    Append(out, "ID3");
    out.push_back(static_cast<std::uint8_t>(layout.version));
    out.push_back(0); // revision
    out.push_back(layout.extendedHeader && layout.version >= 3 ? 0x40 : 0);
    PutSynchsafe(out,
                 layout.claimedSize ? layout.claimedSize : static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    return out;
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

struct Id3v1 {
    std::string_view title, artist, album, year, comment;
    std::uint8_t track = 0; // 0: the comment takes all 30 bytes
    std::uint8_t genre = 255;
};

// Fields are padded with zero bytes, or with spaces when `spacePadded`, as older taggers did.
inline Bytes BuildId3v1(const Id3v1& tag, bool spacePadded = false) {
    Bytes out;
    Append(out, "TAG");
    auto field = [&](std::string_view utf8, std::size_t width) {
        Bytes text = Cp949Field(utf8, width);
        text.resize(width, spacePadded ? ' ' : 0);
        Append(out, text);
    };
    field(tag.title, 30);
    field(tag.artist, 30);
    field(tag.album, 30);
    field(tag.year, 4);
    if (tag.track) {
        field(tag.comment, 28);
        out.push_back(0);
        out.push_back(tag.track);
    } else {
        field(tag.comment, 30);
    }
    out.push_back(tag.genre);
    return out;
}

} // namespace id3
