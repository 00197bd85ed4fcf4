#include "music/track_tag.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>

TrackTag g_trackTag;
BYTE* g_coverData = nullptr;
std::int32_t g_coverSize = 0;

namespace {

// Text buffers of one parse, filled in place and copied out at the end.
struct TagTexts {
    WCHAR title[TAG_TEXT_CAPACITY];
    WCHAR artist[TAG_TEXT_CAPACITY];
    WCHAR album[TAG_TEXT_CAPACITY];
    WCHAR comment[TAG_TEXT_CAPACITY];
    WCHAR genre[TAG_TEXT_CAPACITY];
};

struct CoverSlot {
    BYTE** data;
    std::int32_t* size;
    bool frontCoverTaken;
};

std::uint32_t Synchsafe(const BYTE* b) {
    return std::uint32_t{b[0] & 0x7Fu} << 21 | std::uint32_t{b[1] & 0x7Fu} << 14 |
           std::uint32_t{b[2] & 0x7Fu} << 7 | std::uint32_t{b[3] & 0x7Fu};
}

std::uint32_t BigEndian24(const BYTE* b) {
    return std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
}

std::uint32_t BigEndian32(const BYTE* b) {
    return std::uint32_t{b[0]} << 24 | BigEndian24(b + 1);
}

bool ReadExactly(std::FILE* file, BYTE* out, std::size_t count) {
    return std::fread(out, 1, count, file) == count;
}

// Sizes come from the file and may be anything up to 4 GiB; a seek past the end succeeds and the
// next read then fails, which ends the walk.
bool Skip(std::FILE* file, std::uint64_t count) {
    return std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0;
}

bool Equal(const BYTE* bytes, std::size_t length, const char* text) {
    return std::strlen(text) == length && std::memcmp(bytes, text, length) == 0;
}

bool StartsWith(const BYTE* id, int idLength, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return n <= static_cast<std::size_t>(idLength) && std::memcmp(id, prefix, n) == 0;
}

void DecodeText(const BYTE* source, WCHAR* destination, int count, UINT codePage) {
    destination[0] = 0;
    if (count <= 0)
        return;
    if (count > TAG_TEXT_CAPACITY - 1) {
        count = TAG_TEXT_CAPACITY - 1;
        // A UTF-8 character split by the cut is dropped whole rather than left as a broken tail.
        if (codePage == CP_UTF8)
            while (count > 0 && (source[count] & 0xC0) == 0x80)
                --count;
    }
    int start = 0;
    while (start < count && source[start] == 0)
        ++start;
    int end = count;
    while (end > start && source[end - 1] == ' ')
        --end;
    int stop = start;
    while (stop < end && source[stop] != 0)
        ++stop;
    if (stop == start)
        return;
    int written = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(source + start),
                                      stop - start, destination, TAG_TEXT_CAPACITY - 1);
    destination[written] = 0;
}

// UTF-16 text of `count` bytes; an odd last byte is dropped.
void DecodeUtf16(const BYTE* source, WCHAR* destination, int count, bool bigEndian) {
    int units = count / 2;
    for (int i = 0; i < units; ++i) {
        const BYTE* unit = source + 2 * i;
        destination[i] = bigEndian ? static_cast<WCHAR>(unit[0] << 8 | unit[1])
                                   : static_cast<WCHAR>(unit[1] << 8 | unit[0]);
    }
    destination[units] = 0;
}

void CopyText(WCHAR* destination, const WCHAR* source) {
    int i = 0;
    for (; i < TAG_TEXT_CAPACITY - 1 && source[i] != 0; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

void TakePicture(const BYTE* bytes, std::size_t length, CoverSlot& cover) {
    BYTE* copy = new BYTE[length];
    std::memcpy(copy, bytes, length);
    delete[] * cover.data;
    *cover.data = copy;
    *cover.size = static_cast<std::int32_t>(length);
}

// "APIC" (or "PIC" in version 2): keeps the last front cover of the tag, else the last "other"
// picture (version 2 knows front covers only).
void OfferPicture(const BYTE* data, std::uint32_t size, bool version2, CoverSlot& cover) {
    int encoding = data[0];
    std::size_t at = 0;
    int type = 0;
    bool wanted = false;
    if (version2) {
        if (size < 5)
            return;
        type = data[4];
        wanted = type == 3 && (Equal(data + 1, 3, "PNG") || Equal(data + 1, 3, "JPG"));
        at = 5;
    } else {
        std::size_t mimeEnd = 1;
        while (mimeEnd < size && data[mimeEnd] != 0)
            ++mimeEnd;
        // The picture type byte must follow the MIME type's terminator inside the frame.
        if (mimeEnd + 1 >= size)
            return;
        std::size_t mimeLength = mimeEnd - 1;
        bool known = Equal(data + 1, mimeLength, "image/png") ||
                     Equal(data + 1, mimeLength, "image/jpeg") ||
                     Equal(data + 1, mimeLength, "image/jpg");
        type = data[mimeEnd + 1];
        wanted = known && (type == 3 || (type == 0 && !cover.frontCoverTaken));
        at = mimeEnd + 2;
    }
    if (!wanted)
        return;
    // The description ends at a zero unit in the UTF-16 encodings, at a zero byte otherwise; one
    // that runs to the frame's end leaves no picture.
    if (encoding == 1 || encoding == 2) {
        while (at + 1 < size && (data[at] != 0 || data[at + 1] != 0))
            at += 2;
        if (at + 1 >= size)
            return;
        at += 2;
    } else {
        while (at < size && data[at] != 0)
            ++at;
        if (at >= size)
            return;
        at += 1;
    }
    if (at >= size)
        return;
    TakePicture(data + at, size - at, cover);
    if (type == 3)
        cover.frontCoverTaken = true;
}

// One loaded frame; data holds size bytes and a zero byte after them.
void DispatchFrame(const BYTE* id, int version, const BYTE* data, std::uint32_t size,
                   TagTexts& texts, CoverSlot& cover) {
    bool version2 = version < 3;
    auto is = [&](const char* name, const char* name2) {
        return version2 ? std::memcmp(id, name2, 3) == 0 : std::memcmp(id, name, 4) == 0;
    };
    int count = static_cast<int>(size);
    int encoding = data[0];
    if (is("TIT2", "TT2")) {
        DecodeTagText(data + 1, texts.title, count - 1, encoding);
    } else if (is("TPE1", "TP1")) {
        DecodeTagText(data + 1, texts.artist, count - 1, encoding);
    } else if (is("TALB", "TAL")) {
        DecodeTagText(data + 1, texts.album, count - 1, encoding);
    } else if (is("COMM", "COM")) {
        // Encoding byte and language code, then the description and the comment as one text.
        if (size > 4)
            DecodeTagText(data + 4, texts.comment, count - 4, encoding);
        else
            texts.comment[0] = 0;
    } else if (is("APIC", "PIC") && size > 1) {
        OfferPicture(data, size, version2, cover);
    }
}

void ReadId3v2(std::FILE* file, const BYTE* header, TagTexts& texts, CoverSlot& cover) {
    int version = header[3];
    int flags = header[5];
    BYTE sizeBytes[4];
    if (!ReadExactly(file, sizeBytes, 4))
        return;
    std::uint32_t tagSize = Synchsafe(sizeBytes);
    // The tag size counts the extended header too, so the walk starts past it.
    std::uint64_t consumed = 0;
    if ((flags & 0x40) != 0 && version >= 3) {
        BYTE extended[4];
        if (!ReadExactly(file, extended, 4))
            return;
        std::uint64_t rest = 0;
        if (version == 3) {
            rest = BigEndian32(extended);
            consumed = 4 + rest;
        } else {
            std::uint32_t whole = Synchsafe(extended);
            rest = whole > 4 ? whole - 4 : 0;
            consumed = 4 + rest;
        }
        if (!Skip(file, rest))
            return;
    }
    if (tagSize == 0)
        return;
    int idLength = version < 3 ? 3 : 4;
    int headerLength = version < 3 ? 6 : 10;
    while (consumed < tagSize) {
        BYTE frame[10];
        if (!ReadExactly(file, frame, static_cast<std::size_t>(headerLength)) || frame[0] == 0)
            break;
        std::uint32_t size = version < 3    ? BigEndian24(frame + 3)
                             : version == 3 ? BigEndian32(frame + 4)
                                            : Synchsafe(frame + 4);
        bool ofInterest = frame[0] == 'T' || StartsWith(frame, idLength, "PIC") ||
                          StartsWith(frame, idLength, "APIC") || StartsWith(frame, idLength, "COM");
        if (ofInterest && size < TAG_FRAME_LIMIT) {
            BYTE* data = new BYTE[size + 1];
            bool complete = ReadExactly(file, data, size);
            data[size] = 0;
            // A frame cut off by the end of the file is dropped; what came before it is kept.
            if (complete)
                DispatchFrame(frame, version, data, size, texts, cover);
            delete[] data;
            if (!complete)
                break;
        } else if (!Skip(file, size)) {
            break;
        }
        consumed += static_cast<std::uint64_t>(headerLength) + size;
    }
}

void ReadId3v1(std::FILE* file, TagTexts& texts) {
    BYTE block[128];
    if (std::fseek(file, -128, SEEK_END) != 0 || !ReadExactly(file, block, 128) ||
        std::memcmp(block, "TAG", 3) != 0)
        return;
    DecodeNarrowText(block + 3, texts.title, 30);
    DecodeNarrowText(block + 33, texts.artist, 30);
    DecodeNarrowText(block + 63, texts.album, 30);
    // A zero in byte 125 marks the ID3v1.1 form, whose byte 126 is a track number.
    DecodeNarrowText(block + 97, texts.comment, block[125] == 0 ? 28 : 30);
    if (block[127] < GENRE_COUNT)
        CopyText(texts.genre, g_genreNames[block[127]]);
}

} // namespace

void DecodeNarrowText(const BYTE* source, WCHAR* destination, int count) {
    DecodeText(source, destination, count, CP_ACP);
}

void DecodeTagText(const BYTE* source, WCHAR* destination, int count, int encoding) {
    switch (encoding) {
    case 1: // UTF-16 in the byte order its mark gives
        if (count <= 2) {
            destination[0] = 0;
            return;
        }
        if (count > TAG_TEXT_CAPACITY)
            count = TAG_TEXT_CAPACITY;
        DecodeUtf16(source + 2, destination, count - 2, source[0] == 0xFE && source[1] == 0xFF);
        break;
    case 2: // UTF-16 big-endian, no byte-order mark
        if (count <= 0) {
            destination[0] = 0;
            return;
        }
        DecodeUtf16(source, destination,
                    count > TAG_TEXT_CAPACITY - 1 ? TAG_TEXT_CAPACITY - 1 : count, true);
        break;
    case 3:
        DecodeText(source, destination, count, CP_UTF8);
        break;
    default: // ISO-8859-1 by the standard; in practice the handset's own code page
        DecodeNarrowText(source, destination, count);
        break;
    }
}

int ParseTrackTag(const WCHAR* path, WCHAR* title, WCHAR* artist, WCHAR* album, WCHAR* comment,
                  WCHAR* genre, BYTE** coverData, std::int32_t* coverSize) {
    std::FILE* file = OpenDeviceFile(path, "rb");
    if (file == nullptr)
        return -1;
    TagTexts texts = {};
    CoverSlot cover = {coverData, coverSize, false};
    BYTE header[6];
    bool whole = ReadExactly(file, header, sizeof header);
    // A path that opens but cannot be read, such as a folder, is no music file.
    if (!whole && std::ferror(file)) {
        std::fclose(file);
        return -1;
    }
    if (whole && std::memcmp(header, "ID3", 3) == 0 && header[3] <= 4)
        ReadId3v2(file, header, texts, cover);
    else
        ReadId3v1(file, texts);
    std::fclose(file);
    CopyText(title, texts.title);
    CopyText(artist, texts.artist);
    CopyText(album, texts.album);
    CopyText(comment, texts.comment);
    CopyText(genre, texts.genre);
    return 1;
}

void ReleaseCoverData() {
    delete[] g_coverData;
    g_coverData = nullptr;
    g_coverSize = 0;
}

int ReadTrackTag(const WCHAR* path) {
    g_trackTag.Title[0] = 0;
    g_trackTag.Artist[0] = 0;
    g_trackTag.Album[0] = 0;
    g_trackTag.Comment[0] = 0;
    g_trackTag.Genre[0] = 0;
    ReleaseCoverData();
    // Opened by its wide name: a narrow CP949 name would lose characters the code page lacks.
    if (ParseTrackTag(path, g_trackTag.Title, g_trackTag.Artist, g_trackTag.Album,
                      g_trackTag.Comment, g_trackTag.Genre, &g_coverData, &g_coverSize) == -1)
        return -1;
    return g_coverSize > 0 && g_coverData != nullptr ? 3 : 1;
}
