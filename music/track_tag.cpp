#include "music/track_tag.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

TrackTag g_trackTag;
BYTE* g_coverData = nullptr;
std::int32_t g_coverSize = 0;
LostCover g_lostCover = {};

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
    bool taken;     // by this parse
    LostCover lost; // a picture it would have taken, had its frame been whole and small enough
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
    cover.taken = true;
}

// Whether an "APIC" (or "PIC") frame holds a picture the reader takes, from its first bytes: a
// PNG or JPEG that is the front cover, or an "other" picture while no front cover was found.
// `at` is then where the description starts and `type` the picture's type. The MIME type ends
// within a few bytes of the start, so a frame's head decides as well as the whole frame.
bool IsWantedPicture(const BYTE* data, std::size_t size, bool version2, const CoverSlot& cover,
                     std::size_t& at, int& type) {
    if (version2) {
        if (size < 5)
            return false;
        type = data[4];
        at = 5;
        return type == 3 && (Equal(data + 1, 3, "PNG") || Equal(data + 1, 3, "JPG"));
    }
    std::size_t mimeEnd = 1;
    while (mimeEnd < size && data[mimeEnd] != 0)
        ++mimeEnd;
    // The picture type byte must follow the MIME type's terminator inside the frame.
    if (mimeEnd + 1 >= size)
        return false;
    std::size_t mimeLength = mimeEnd - 1;
    bool known = Equal(data + 1, mimeLength, "image/png") ||
                 Equal(data + 1, mimeLength, "image/jpeg") ||
                 Equal(data + 1, mimeLength, "image/jpg");
    type = data[mimeEnd + 1];
    at = mimeEnd + 2;
    return known && (type == 3 || (type == 0 && !cover.frontCoverTaken));
}

// "APIC" (or "PIC" in version 2): keeps the last front cover of the tag, else the last "other"
// picture (version 2 knows front covers only).
void OfferPicture(const BYTE* data, std::uint32_t size, bool version2, CoverSlot& cover) {
    int encoding = data[0];
    std::size_t at = 0;
    int type = 0;
    if (!IsWantedPicture(data, size, version2, cover, at, type))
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

// One frame of interest, its data whole.
void DispatchFrame(const BYTE* id, int version, const BYTE* data, std::uint32_t size,
                   TagTexts& texts, CoverSlot& cover) {
    bool version2 = version < 3;
    auto is = [&](const char* name, const char* name2) {
        return version2 ? std::memcmp(id, name2, 3) == 0 : std::memcmp(id, name, 4) == 0;
    };
    int count = static_cast<int>(size);
    int encoding = size > 0 ? data[0] : 0;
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

// A music file's bytes as the walk reads them, front to back. In memory they are all at hand.
// From a file they are read as the walk reaches them, with as much of the rest of the tag as
// kReadAhead allows: for a usual tag, one read for the header and one for the whole tag.
// Stretches the walk skips are not read.
struct TagInput {
    const BYTE* bytes = nullptr; // the part at hand, from file offset `base`
    std::size_t size = 0;
    std::uint64_t base = 0;
    std::uint64_t at = 0;      // the next offset the walk reads
    std::uint64_t tagEnd = 0;  // where the tag ends, once known: how far to read ahead
    std::FILE* file = nullptr; // null when every byte is in `bytes`
    std::uint64_t filePosition = 0;
    std::uint64_t fileSize = UINT64_MAX; // as it was when opened; reads never ask for more
    std::vector<BYTE> window;            // the latest read from the file
    bool failed = false;                 // the file could not be read (not merely ended)
};

constexpr std::uint64_t kReadAhead = 1 << 20;

TagInput MemoryInput(const BYTE* bytes, std::size_t size) {
    TagInput in;
    in.bytes = bytes;
    in.size = size;
    return in;
}

bool AtHand(const TagInput& in, std::uint64_t count) {
    return in.at >= in.base && in.at - in.base <= in.size && in.size - (in.at - in.base) >= count;
}

// Reads at least `least` and at most `most` bytes from the walk's offset into the window. The
// window is sized by what the file holds, never by a size the file merely declares.
bool ReadWindow(TagInput& in, std::size_t least, std::size_t most) {
    std::uint64_t left = in.fileSize > in.at ? in.fileSize - in.at : 0;
    if (most > left)
        most = static_cast<std::size_t>(left);
    if (most < least)
        return false;
    if (in.filePosition != in.at) {
        if (in.at > static_cast<std::uint64_t>(LONG_MAX) ||
            std::fseek(in.file, static_cast<long>(in.at), SEEK_SET) != 0)
            return false;
        in.filePosition = in.at;
    }
    try {
        in.window.resize(most);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t got = std::fread(in.window.data(), 1, most, in.file);
    in.filePosition += got;
    in.failed = in.failed || std::ferror(in.file) != 0;
    in.bytes = in.window.data();
    in.size = got;
    in.base = in.at;
    return got >= least;
}

// The next `count` bytes, or null when the input ends before them.
const BYTE* Take(TagInput& in, std::size_t count) {
    if (!AtHand(in, count)) {
        if (in.file == nullptr)
            return nullptr;
        std::uint64_t end = in.at + count;
        std::uint64_t ahead = in.tagEnd > end ? std::min(in.tagEnd - end, kReadAhead) : 0;
        if (!ReadWindow(in, count, count + static_cast<std::size_t>(ahead)))
            return nullptr;
    }
    const BYTE* p = in.bytes + (in.at - in.base);
    in.at += count;
    return p;
}

void Skip(TagInput& in, std::uint64_t count) {
    in.at += count;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair stored stands for 0xFF.
std::size_t Resynchronise(const BYTE* in, std::size_t size, BYTE* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        out[n++] = in[i];
        if (in[i] == 0xFF && i + 1 < size && in[i + 1] == 0)
            ++i;
    }
    return n;
}

// Versions 2 and 3 unsynchronise the whole tag after its header, frame headers included, and
// their sizes count the bytes as they were before. The walk then reads the tag as it was, and
// ends where the tag ends.
bool ResynchroniseTag(TagInput& in, std::uint32_t tagSize, std::vector<BYTE>& tag) {
    std::uint64_t start = in.at;
    if (!AtHand(in, tagSize) && in.file != nullptr)
        ReadWindow(in, 0, tagSize);
    if (in.at < in.base || in.at - in.base > in.size)
        return false;
    std::size_t have = std::min<std::size_t>(tagSize, in.size - (in.at - in.base));
    try {
        tag.resize(have);
    } catch (const std::bad_alloc&) {
        return false;
    }
    tag.resize(Resynchronise(in.bytes + (in.at - in.base), have, tag.data()));
    in = MemoryInput(tag.data(), tag.size());
    in.base = in.at = start;
    return true;
}

// A picture frame that cannot be taken, too large or cut off by the end of the file: its head
// says whether it held the cover, so that the loss can be told. Only the head is read. `added`
// is what version 4 puts before the data (group byte, encryption method, data length).
void NoteLostPicture(TagInput& in, std::uint32_t size, std::uint32_t added, bool unsynchronised,
                     bool version2, CoverLoss why, CoverSlot& cover) {
    constexpr std::size_t kHead = 32; // a known MIME type and the picture type fit in it
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, added + kHead));
    if (!AtHand(in, want) && in.file != nullptr)
        ReadWindow(in, 0, want);
    if (in.at < in.base || in.at - in.base > in.size)
        return;
    std::size_t have = std::min<std::size_t>(want, in.size - (in.at - in.base));
    if (have <= added)
        return;
    const BYTE* data = in.bytes + (in.at - in.base) + added;
    std::size_t length = have - added;
    BYTE copy[kHead];
    if (unsynchronised) {
        length = Resynchronise(data, length, copy);
        data = copy;
    }
    std::size_t at = 0;
    int type = 0;
    if (IsWantedPicture(data, length, version2, cover, at, type))
        cover.lost = {why, size};
}

void ReadId3v2(TagInput& in, const BYTE* header, TagTexts& texts, CoverSlot& cover) {
    int version = header[3];
    int flags = header[5];
    const BYTE* sizeBytes = Take(in, 4);
    if (sizeBytes == nullptr)
        return;
    std::uint32_t tagSize = Synchsafe(sizeBytes);
    in.tagEnd = in.at + tagSize;
    bool wholeTagUnsynchronised = (flags & 0x80) != 0;
    std::vector<BYTE> resynchronised;
    if (wholeTagUnsynchronised && version < 4 && !ResynchroniseTag(in, tagSize, resynchronised))
        return;
    // The tag size counts the extended header too, so the walk starts past it.
    std::uint64_t consumed = 0;
    if ((flags & 0x40) != 0 && version >= 3) {
        const BYTE* extended = Take(in, 4);
        if (extended == nullptr)
            return;
        std::uint64_t rest = 0;
        if (version == 3) {
            rest = BigEndian32(extended);
        } else {
            std::uint32_t whole = Synchsafe(extended);
            rest = whole > 4 ? whole - 4 : 0;
        }
        consumed = 4 + rest;
        Skip(in, rest);
    }
    if (tagSize == 0)
        return;
    int idLength = version < 3 ? 3 : 4;
    int headerLength = version < 3 ? 6 : 10;
    std::vector<BYTE> frameCopy;
    while (consumed < tagSize) {
        const BYTE* frame = Take(in, static_cast<std::size_t>(headerLength));
        if (frame == nullptr || frame[0] == 0)
            break;
        BYTE id[4];
        std::memcpy(id, frame, static_cast<std::size_t>(idLength));
        std::uint32_t size = version < 3    ? BigEndian24(frame + 3)
                             : version == 3 ? BigEndian32(frame + 4)
                                            : Synchsafe(frame + 4);
        int formatFlags = version == 4 ? frame[9] : 0;
        bool ofInterest = id[0] == 'T' || StartsWith(id, idLength, "PIC") ||
                          StartsWith(id, idLength, "APIC") || StartsWith(id, idLength, "COM");
        consumed += static_cast<std::uint64_t>(headerLength) + size;
        // Version 4 puts a group byte, an encryption method and the data length indicator, as
        // their flags say, before the data; and may unsynchronise each frame's data.
        std::uint32_t added = ((formatFlags & 0x40) != 0 ? 1 : 0) +
                              ((formatFlags & 0x04) != 0 ? 1 : 0) +
                              ((formatFlags & 0x01) != 0 ? 4 : 0);
        bool frameUnsynchronised =
            version == 4 && ((formatFlags & 0x02) != 0 || wholeTagUnsynchronised);
        bool picture = std::memcmp(id, version < 3 ? "PIC" : "APIC", idLength) == 0;
        if (!ofInterest || size >= TAG_FRAME_LIMIT) {
            if (ofInterest && picture)
                NoteLostPicture(in, size, added, frameUnsynchronised, version < 3,
                                CoverLoss::TooLarge, cover);
            Skip(in, size);
            continue;
        }
        const BYTE* data = Take(in, size);
        // A frame cut off by the end of the file is dropped; what came before it is kept.
        if (data == nullptr) {
            if (picture)
                NoteLostPicture(in, size, added, frameUnsynchronised, version < 3,
                                CoverLoss::CutOff, cover);
            break;
        }
        if (version == 4) {
            if (added > size)
                continue;
            data += added;
            size -= added;
            if (frameUnsynchronised) {
                frameCopy.resize(size);
                size = static_cast<std::uint32_t>(Resynchronise(data, size, frameCopy.data()));
                data = frameCopy.data();
            }
        }
        DispatchFrame(id, version, size > 0 ? data : reinterpret_cast<const BYTE*>(""), size, texts,
                      cover);
    }
}

void ReadId3v1(TagInput& in, TagTexts& texts) {
    const BYTE* block = nullptr;
    if (in.file == nullptr) {
        if (in.size >= 128)
            block = in.bytes + in.size - 128;
    } else {
        std::uint8_t* bytes = nullptr;
        try {
            in.window.resize(128);
            bytes = in.window.data();
        } catch (const std::bad_alloc&) {
            return;
        }
        if (std::fseek(in.file, -128, SEEK_END) == 0 && std::fread(bytes, 1, 128, in.file) == 128)
            block = bytes;
        in.failed = in.failed || std::ferror(in.file) != 0;
    }
    if (block == nullptr || std::memcmp(block, "TAG", 3) != 0)
        return;
    DecodeNarrowText(block + 3, texts.title, 30);
    DecodeNarrowText(block + 33, texts.artist, 30);
    DecodeNarrowText(block + 63, texts.album, 30);
    // A zero in byte 125 marks the ID3v1.1 form, whose byte 126 is a track number.
    DecodeNarrowText(block + 97, texts.comment, block[125] == 0 ? 28 : 30);
    if (block[127] < GENRE_COUNT)
        CopyText(texts.genre, g_genreNames[block[127]]);
}

struct TagFields {
    WCHAR* title;
    WCHAR* artist;
    WCHAR* album;
    WCHAR* comment;
    WCHAR* genre;
    BYTE** coverData;
    std::int32_t* coverSize;
    LostCover* lostCover; // may be null
};

int ParseTagInput(TagInput& in, const TagFields& out) {
    TagTexts texts = {};
    CoverSlot cover = {out.coverData, out.coverSize, false, false, {}};
    // The size bytes are read with the first six, which say whether there is an ID3v2 tag.
    in.tagEnd = 10;
    const BYTE* first = Take(in, 6);
    // A file that cannot be read, such as a device, is no music file.
    if (in.failed)
        return -1;
    BYTE header[6];
    if (first != nullptr)
        std::memcpy(header, first, sizeof header);
    if (first != nullptr && std::memcmp(header, "ID3", 3) == 0 && header[3] <= 4)
        ReadId3v2(in, header, texts, cover);
    else
        ReadId3v1(in, texts);
    CopyText(out.title, texts.title);
    CopyText(out.artist, texts.artist);
    CopyText(out.album, texts.album);
    CopyText(out.comment, texts.comment);
    CopyText(out.genre, texts.genre);
    // A picture lost matters only when no other took its place.
    if (out.lostCover != nullptr)
        *out.lostCover = cover.taken ? LostCover{} : cover.lost;
    return 1;
}

int ParseTagFile(std::FILE* file, const TagFields& out) {
    // The input keeps its own window; stdio's buffer would only copy every byte once more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    TagInput in;
    in.file = file;
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode))
        in.fileSize = static_cast<std::uint64_t>(status.st_size);
    return ParseTagInput(in, out);
}

TagFields GlobalTagFields() {
    return {g_trackTag.Title, g_trackTag.Artist, g_trackTag.Album, g_trackTag.Comment,
            g_trackTag.Genre, &g_coverData,      &g_coverSize,     &g_lostCover};
}

void StartRead() {
    g_trackTag.Title[0] = 0;
    g_trackTag.Artist[0] = 0;
    g_trackTag.Album[0] = 0;
    g_trackTag.Comment[0] = 0;
    g_trackTag.Genre[0] = 0;
    ReleaseCoverData();
    g_lostCover = {};
}

int ReadResult() {
    return g_coverSize > 0 && g_coverData != nullptr ? 3 : 1;
}

} // namespace

// Single-byte tag text is ISO-8859-1 by the tag format, though handsets wrote their own code page
// into it: text that is valid in the code page reads in it, and text that is not (a Western
// tag on a Korean handset) reads as ISO-8859-1 instead of as replacement characters.
void DecodeNarrowText(const BYTE* source, WCHAR* destination, int count) {
    constexpr UINT kLatin1CodePage = 28591;
    DecodeText(source, destination, count, CP_ACP);
    if (std::char_traits<WCHAR>::find(destination, std::char_traits<WCHAR>::length(destination),
                                      u'\uFFFD') != nullptr)
        DecodeText(source, destination, count, kLatin1CodePage);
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
    int result =
        ParseTagFile(file, {title, artist, album, comment, genre, coverData, coverSize, nullptr});
    std::fclose(file);
    return result;
}

void ReleaseCoverData() {
    delete[] g_coverData;
    g_coverData = nullptr;
    g_coverSize = 0;
}

int ReadTrackTag(const WCHAR* path) {
    StartRead();
    // Opened by its wide name: a narrow CP949 name would lose characters the code page lacks.
    std::FILE* file = OpenDeviceFile(path, "rb");
    if (file == nullptr)
        return -1;
    int result = ParseTagFile(file, GlobalTagFields());
    std::fclose(file);
    return result == -1 ? -1 : ReadResult();
}

int ReadTrackTagFile(std::FILE* file) {
    StartRead();
    if (file == nullptr || ParseTagFile(file, GlobalTagFields()) == -1)
        return -1;
    return ReadResult();
}

int ReadTrackTagBytes(const BYTE* bytes, std::size_t size) {
    StartRead();
    TagInput in = MemoryInput(bytes != nullptr ? bytes : reinterpret_cast<const BYTE*>(""),
                              bytes != nullptr ? size : 0);
    ParseTagInput(in, GlobalTagFields());
    return ReadResult();
}
