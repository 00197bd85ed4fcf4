// The floor of `--tag` as a process: for each file, its ID3v2.3 header, exactly its tag's bytes
// in one read, and a SHA-256 of the front cover's bytes (the library the program uses). Nothing
// else is linked, so its start-up is that of a program with libc and nettle.
//   quillory_tag_floor FILE...
#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::uint32_t Synchsafe(const unsigned char* b) {
    return std::uint32_t{b[0]} << 21 | std::uint32_t{b[1]} << 14 | std::uint32_t{b[2]} << 7 | b[3];
}

std::uint32_t BigEndian(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The picture inside an APIC frame of text encoding 0: after the encoding, the MIME type, the
// picture type and the description.
bool HashCover(const unsigned char* frame, std::size_t size, std::uint8_t* digest) {
    const unsigned char* end = frame + size;
    const unsigned char* p = frame + 1;
    p = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (!p || end - p < 2)
        return false;
    p += 2;
    p = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (!p)
        return false;
    ++p;
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, static_cast<std::size_t>(end - p), p);
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned char> tag;
    unsigned long covers = 0, digestSum = 0;
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        unsigned char header[10];
        if (fd < 0 || read(fd, header, 10) != 10) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::size_t size = Synchsafe(header + 6);
        tag.resize(size);
        if (read(fd, tag.data(), size) != static_cast<ssize_t>(size)) {
            std::fprintf(stderr, "cannot read the tag of %s\n", argv[i]);
            return 1;
        }
        close(fd);
        for (std::size_t at = 0; at + 10 <= size && tag[at] != 0;) {
            std::size_t frameSize = BigEndian(&tag[at + 4]);
            if (frameSize > size - at - 10)
                break;
            std::uint8_t digest[SHA256_DIGEST_SIZE];
            if (std::memcmp(&tag[at], "APIC", 4) == 0 &&
                HashCover(&tag[at + 10], frameSize, digest)) {
                ++covers;
                digestSum += digest[0];
            }
            at += 10 + frameSize;
        }
    }
    // What the files held, so that nothing above is left out as unused.
    std::printf("%lu covers (%lu)\n", covers, digestSum);
    return covers == static_cast<unsigned long>(argc - 1) ? 0 : 1;
}
