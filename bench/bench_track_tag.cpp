// The tag reader against TagLib over the same 1,000 music files, each with a 100 KB front cover:
// both read title, artist, album and comment and take a copy of the cover picture.
#include "music/track_tag.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 1000;
constexpr std::size_t kCoverSize = 100 * 1024;

std::string Big32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

std::string Frame(const std::string& id, const std::string& data) {
    return id + Big32(static_cast<std::uint32_t>(data.size())) + std::string(2, '\0') + data;
}

std::string Synchsafe(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A version-3 tag as common taggers write it: texts (one of them Hangul in CP949), year, track,
// a comment, the cover, padding; then a stretch of MPEG frames.
std::string MusicFile(int index, std::mt19937& random) {
    std::string number = std::to_string(index);
    std::string cover = "\xFF\xD8\xFF\xE0";
    cover.resize(kCoverSize);
    for (std::size_t i = 4; i < cover.size(); ++i)
        cover[i] = static_cast<char>(random());
    std::string body =
        Frame("TIT2", std::string(1, '\0') + "Track " + number + " \xB3\xEB\xB7\xA1") +
        Frame("TPE1", std::string(1, '\0') + "Artist " + number) +
        Frame("TALB", std::string(1, '\0') + "Album of the year") +
        Frame("TYER", std::string(1, '\0') + "2009") +
        Frame("TRCK", std::string(1, '\0') + number) +
        Frame("COMM", std::string("\0eng\0", 5) + "Ripped with care") +
        Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + cover) + std::string(1024, '\0');
    std::string audio;
    for (int frame = 0; frame < 8; ++frame)
        audio += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x55');
    return std::string("ID3\x03\0\0", 6) + Synchsafe(static_cast<std::uint32_t>(body.size())) +
           body + audio;
}

struct MusicFolder {
    std::filesystem::path folder;
    std::vector<std::string> hostPaths;
    std::vector<std::u16string> devicePaths;

    MusicFolder() {
        folder = std::filesystem::temp_directory_path() / "quillory-bench-track-tag";
        std::filesystem::create_directories(folder);
        std::mt19937 random(2009);
        for (int i = 0; i < kFileCount; ++i) {
            std::filesystem::path path = folder / ("track" + std::to_string(i) + ".mp3");
            std::string bytes = MusicFile(i, random);
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
            hostPaths.push_back(path.string());
            devicePaths.push_back(DevicePathFromHost(path));
        }
    }
    ~MusicFolder() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

const MusicFolder& Folder() {
    static MusicFolder folder;
    return folder;
}

void BM_ReadTrackTag(benchmark::State& state) {
    const MusicFolder& music = Folder();
    std::int64_t coverBytes = 0;
    for (auto _ : state) {
        for (const std::u16string& path : music.devicePaths) {
            if (ReadTrackTag(path.c_str()) != 3)
                state.SkipWithError("no cover found");
            benchmark::DoNotOptimize(g_trackTag.Title[0]);
            coverBytes += g_coverSize;
            ReleaseCoverData();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
    state.SetBytesProcessed(coverBytes);
}

void BM_TagLib(benchmark::State& state) {
    const MusicFolder& music = Folder();
    std::int64_t coverBytes = 0;
    for (auto _ : state) {
        for (const std::string& path : music.hostPaths) {
            TagLib::MPEG::File file(path.c_str(), false);
            TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
            if (tag == nullptr) {
                state.SkipWithError("no tag found");
                break;
            }
            TagLib::String title = tag->title(), artist = tag->artist(), album = tag->album(),
                           comment = tag->comment();
            benchmark::DoNotOptimize(title.size() + artist.size() + album.size() + comment.size());
            BYTE* cover = nullptr;
            for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
                auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
                if (picture == nullptr ||
                    picture->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                    continue;
                TagLib::ByteVector data = picture->picture();
                delete[] cover;
                cover = new BYTE[data.size()];
                std::memcpy(cover, data.data(), data.size());
                coverBytes += data.size();
            }
            if (cover == nullptr)
                state.SkipWithError("no cover found");
            delete[] cover;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
    state.SetBytesProcessed(coverBytes);
}

BENCHMARK(BM_ReadTrackTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
