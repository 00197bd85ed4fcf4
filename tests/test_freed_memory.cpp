// The program keeps the memory it frees for reuse: reading file after file through a window just
// under glibc's default mapping threshold touches no fresh pages for each file.
#include "platform/process.h"
#include "support/test_support.h"
#include "tools/id3_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(FreedMemory, EachFurtherFileTouchesNoFreshPages) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps memory in its own way";
#endif
    TempFolder dir;
    id3::Bytes cover = {0xFF, 0xD8, 0xFF, 0xE0};
    cover.resize(120 * 1024, 0x5A);
    id3::Bytes tag = id3::BuildTag({}, {{"TIT2", id3::TextBytes(0, id3::Raw("Song"))},
                                        {"APIC", id3::ApicBytes(0, "image/jpeg", 3, {}, cover)}});
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        files.push_back((dir.path() / ("track" + std::to_string(i) + ".mp3")).string());
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(tag.data()),
                   static_cast<std::ptrdiff_t>(tag.size()));
    }
    auto faults = [&](std::size_t count) {
        std::vector<std::string> args = {QUILLORY_BINARY, "--tag"};
        args.insert(args.end(), files.begin(), files.begin() + static_cast<std::ptrdiff_t>(count));
        Process tagging(args, {.output = "/dev/null"});
        ProcessEnd end = tagging.Wait();
        EXPECT_EQ(end.status, 0);
        return end.minorFaults;
    };
    long one = faults(1), all = faults(files.size());
    // glibc's defaults give back and fault in again about 16 pages a file here.
    EXPECT_LT(all - one, 2 * static_cast<long>(files.size())) << one << " faults for one file";
}

} // namespace
