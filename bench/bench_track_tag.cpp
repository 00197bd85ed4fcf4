// `--tag` over 1,000 music files, each with a 100 KB front cover, as the user runs it: one
// process for all the files, beside its floor as a process of its own (bench/tag_floor.cpp):
// opening each file, reading its header and exactly its tag's bytes, closing it, and a SHA-256
// of the cover's bytes with the library the program uses. Goal: at most 1.15 times the floor's
// CPU. Before that, for comparison inside one process, the tag reader alone and TagLib over the
// same files, both reading the texts and copying the cover; and `--tag` of a tag that lies
// about its size.
#include "music/track_tag.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "tools/id3_writer.h"

#include "bench_support.h"
#include "micro_bench.h"
#include "process_bench.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 1000;
constexpr std::size_t kCoverSize = 100 * 1024;

// A version-3 tag as common taggers write it: texts (one of them Hangul in CP949), year, track,
// a comment, the cover, padding; then a stretch of MPEG frames.
std::string MusicFile(int index, std::mt19937& random) {
    std::string number = std::to_string(index);
    id3::Bytes cover = {0xFF, 0xD8, 0xFF, 0xE0};
    cover.resize(kCoverSize);
    for (std::size_t i = 4; i < cover.size(); ++i)
        cover[i] = static_cast<std::uint8_t>(random());
    auto text = [](const std::string& stored) { return id3::TextBytes(0, id3::Raw(stored)); };
    id3::TagLayout layout;
    layout.padding = 1024;
    id3::Bytes file =
        id3::BuildTag(layout, {{"TIT2", text("Track " + number + " \xB3\xEB\xB7\xA1")},
                               {"TPE1", text("Artist " + number)},
                               {"TALB", text("Album of the year")},
                               {"TYER", text("2009")},
                               {"TRCK", text(number)},
                               {"COMM", id3::Raw(std::string("\0eng\0", 5) + "Ripped with care")},
                               {"APIC", id3::ApicBytes(0, "image/jpeg", 3, {}, cover)}});
    for (int frame = 0; frame < 8; ++frame) {
        id3::Append(file, std::string_view("\xFF\xFB\x90\x64", 4));
        file.insert(file.end(), 413, 0x55);
    }
    return std::string(file.begin(), file.end());
}

struct MusicFolder {
    TempFolder scratch;
    std::filesystem::path folder = scratch.path();
    std::vector<std::string> hostPaths;
    std::vector<std::u16string> devicePaths;

    MusicFolder() {
        std::mt19937 random(2009);
        for (int i = 0; i < kFileCount; ++i) {
            std::filesystem::path path = folder / ("track" + std::to_string(i) + ".mp3");
            std::string bytes = MusicFile(i, random);
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
            hostPaths.push_back(path.string());
            devicePaths.push_back(DevicePathFromHost(path));
        }
    }
};

const MusicFolder& Folder() {
    static MusicFolder folder;
    return folder;
}

void ReadTrackTags(bench::Sample& sample) {
    const MusicFolder& music = Folder();
    std::int64_t coverBytes = 0;
    while (sample.Next()) {
        for (const std::u16string& path : music.devicePaths) {
            if (ReadTrackTag(path.c_str()) != 3)
                sample.Fail("no cover found");
            bench::KeepAlive(g_trackTag.Title[0]);
            coverBytes += g_coverSize;
            ReleaseCoverData();
        }
    }
    sample.PerSecond("files", static_cast<double>(sample.operations) * kFileCount);
    sample.PerSecond("cover_MB", static_cast<double>(coverBytes) / 1e6);
}

void ReadWithTagLib(bench::Sample& sample) {
    const MusicFolder& music = Folder();
    std::int64_t coverBytes = 0;
    while (sample.Next()) {
        for (const std::string& path : music.hostPaths) {
            TagLib::MPEG::File file(path.c_str(), false);
            TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
            if (tag == nullptr) {
                sample.Fail("no tag found");
                break;
            }
            TagLib::String title = tag->title(), artist = tag->artist(), album = tag->album(),
                           comment = tag->comment();
            bench::KeepAlive(title.size() + artist.size() + album.size() + comment.size());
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
                sample.Fail("no cover found");
            delete[] cover;
        }
    }
    sample.PerSecond("files", static_cast<double>(sample.operations) * kFileCount);
    sample.PerSecond("cover_MB", static_cast<double>(coverBytes) / 1e6);
}

// `--tag` of a 22-byte file whose unsynchronised tag declares 256 MB, run as the user runs it,
// beside `--tag` of a file of 3 bytes. Goal: under 16 MB at its peak and 50 ms.
void TagCommandOnALyingTag(bench::Sample& sample) {
    TempFolder scratch;
    std::string lying = (scratch.path() / "lying.mp3").string();
    std::string small = (scratch.path() / "small.mp3").string();
    std::ofstream(lying, std::ios::binary)
        << std::string("ID3\x03\x00\x80\x7f\x7f\x7f\x7fTIT2\x00\x00\x00\x02\x00\x00\x00x", 22);
    std::ofstream(small, std::ios::binary) << "ID3";
    bench::ChildCost worst, floor;
    while (sample.Next()) {
        bench::ChildCost cost = bench::RunChild({QUILLORY_BINARY, "--tag", lying});
        bench::ChildCost plain = bench::RunChild({QUILLORY_BINARY, "--tag", small});
        if (cost.cpuSeconds < 0 || plain.cpuSeconds < 0) {
            sample.Fail("--tag failed");
            break;
        }
        sample.SetOperationTime(cost.wallSeconds);
        worst.wallSeconds = std::max(worst.wallSeconds, cost.wallSeconds);
        worst.cpuSeconds = std::max(worst.cpuSeconds, cost.cpuSeconds);
        worst.peakKilobytes = std::max(worst.peakKilobytes, cost.peakKilobytes);
        floor.peakKilobytes = std::max(floor.peakKilobytes, plain.peakKilobytes);
    }
    using bench::Keep;
    sample.Figure("wall_ms", worst.wallSeconds * 1e3, Keep::Largest);
    sample.Figure("cpu_ms", worst.cpuSeconds * 1e3, Keep::Largest);
    sample.Figure("peak_MB", worst.peakKilobytes / 1024.0, Keep::Largest);
    sample.Figure("peak_MB_3_bytes", floor.peakKilobytes / 1024.0, Keep::Largest);
    sample.Figure("of_16MB", worst.peakKilobytes / 1024.0 / 16, Keep::Largest);
    sample.Figure("of_50ms", worst.wallSeconds / 0.05, Keep::Largest);
}

// The command as the user runs it, one process for the 1,000 files, beside its floor as a process.
bool TagCommandBesideFloor(int pairs) {
    const MusicFolder& music = Folder();
    bench::Command program{{QUILLORY_BINARY, "--tag"}};
    bench::Command floor{{QUILLORY_TAG_FLOOR}};
    program.args.insert(program.args.end(), music.hostPaths.begin(), music.hostPaths.end());
    floor.args.insert(floor.args.end(), music.hostPaths.begin(), music.hostPaths.end());
    return bench::PrintComparison("--tag of 1,000 files with 100 KB covers",
                                  bench::Compare(program, floor, pairs), 1.15);
}

} // namespace

int main(int argc, char** argv) {
    int pairs = bench::Pairs(argc, argv, 9);
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv, {"--pairs"});
    bench::RunMicro(run, "TagCommandOnALyingTag", TagCommandOnALyingTag,
                    {.operations = 1, .samples = 10});
    bench::RunMicro(run, "ReadTrackTag", ReadTrackTags);
    bench::RunMicro(run, "TagLib", ReadWithTagLib);
    bool met = !bench::Wanted(run, "TagCommandBesideFloor") || TagCommandBesideFloor(pairs);
    return met && !run.failed ? 0 : 1;
}
