#include "platform/safe_file.h"

#include "platform/signal_cleanup.h"
#include "platform/wide.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Ten letters or digits that no other process can guess ahead of time.
std::string RandomLetters() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Early in boot: still unlikely to collide, and O_EXCL keeps a collision harmless.
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t x = static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(getpid()) << 40) ^ ++counter;
        for (unsigned char& byte : bytes) {
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            byte = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string letters;
    for (unsigned char byte : bytes)
        letters += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return letters;
}

struct Temporary {
    int fd = -1;
    int error = 0; // errno when it could not be made
    std::string path;
    CleanupSlot* slot = nullptr;
};

// A new, empty file beside `target`, named after it and ending in ".partial". Created with
// O_EXCL and O_NOFOLLOW, so a name that exists, a symbolic link included, is passed over.
Temporary CreateTemporary(const fs::path& target) {
    Temporary temporary;
    std::string name = target.filename().string();
    // Room for what is added within the file system's 255 bytes a name.
    if (name.size() > 200)
        name.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.path =
            (target.parent_path() / (name + "." + RandomLetters() + ".partial")).string();
        EndingSignalsHeld held;
        temporary.slot = ClaimCleanup(Leftover::File);
        if (EndingOnSignal()) {
            // The program is ending on a signal and removing its files.
            ReleaseCleanup(temporary.slot);
            temporary.slot = nullptr;
            temporary.error = EINTR;
            break;
        }
        temporary.fd = open(temporary.path.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (temporary.fd >= 0) {
            temporary.slot = MarkMade(temporary.slot, temporary.path);
            return temporary;
        }
        temporary.error = errno;
        ReleaseCleanup(temporary.slot);
        temporary.slot = nullptr;
        if (temporary.error != EEXIST)
            break;
    }
    return temporary;
}

void DiscardTemporary(Temporary& temporary) {
    EndingSignalsHeld held;
    unlink(temporary.path.c_str());
    ReleaseCleanup(temporary.slot);
    temporary.slot = nullptr;
}

bool RenameTemporary(Temporary& temporary, const fs::path& target, int& error) {
    EndingSignalsHeld held;
    if (std::rename(temporary.path.c_str(), target.c_str()) != 0) {
        error = errno;
        return false;
    }
    ReleaseCleanup(temporary.slot);
    temporary.slot = nullptr;
    return true;
}

std::string Describe(int error) {
    if (error == EISDIR)
        return "it is a folder";
    return std::strerror(error ? error : EIO);
}

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

} // namespace

bool WriteFileSafely(const fs::path& file, const FileContents& contents, std::string& why) {
    WatchEndingSignals();
    Temporary temporary = CreateTemporary(file);
    if (temporary.fd < 0) {
        why = Describe(temporary.error);
        return false;
    }
    std::FILE* out = fdopen(temporary.fd, "wb");
    if (!out) {
        why = Describe(errno);
        close(temporary.fd);
        DiscardTemporary(temporary);
        return false;
    }
    // Fewer, larger writes: a frame is a few hundred kilobytes.
    std::setvbuf(out, nullptr, _IOFBF, 1 << 17);
    errno = 0;
    std::string reason;
    bool ok = contents(out, reason);
    int error = ok ? 0 : errno;
    if (ok && (std::fflush(out) != 0 || std::ferror(out))) {
        ok = false;
        error = errno;
    }
    // A file system may report a full disk only as the file is closed.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && RenameTemporary(temporary, file, error))
        return true;
    DiscardTemporary(temporary);
    why = reason.empty() ? Describe(error) : reason;
    return false;
}

bool WriteTextFileSafely(const fs::path& file, std::string_view text, std::string& why) {
    auto write = [text](std::FILE* out, std::string&) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    return WriteFileSafely(file, write, why);
}

bool CanWriteInFolder(const fs::path& folder, std::string& why) {
    WatchEndingSignals();
    Temporary probe = CreateTemporary((folder.empty() ? fs::path(".") : folder) / "quillory");
    if (probe.fd < 0) {
        why = Describe(probe.error);
        return false;
    }
    // One byte takes a block: a full file system refuses it.
    int error = 0;
    if (write(probe.fd, "q", 1) != 1)
        error = errno ? errno : ENOSPC;
    if (close(probe.fd) != 0 && error == 0)
        error = errno;
    DiscardTemporary(probe);
    if (error != 0) {
        why = Describe(error);
        return false;
    }
    return true;
}

bool CanWriteFile(const fs::path& file, std::string& why) {
    // A link at the name is replaced, not followed, so only a folder itself is in the way.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(file, ec))) {
        why = "it is a folder";
        return false;
    }
    fs::path folder = FolderOf(file);
    fs::file_status status = fs::status(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        why =
            "the folder " + EscapeControls(folder.string()) + " cannot be reached: " + ec.message();
        return false;
    }
    if (!fs::exists(status)) {
        why = "the folder " + EscapeControls(folder.string()) + " does not exist";
        return false;
    }
    if (!fs::is_directory(status)) {
        why = EscapeControls(folder.string()) + " is not a folder";
        return false;
    }
    if (CanWriteInFolder(folder, why))
        return true;
    why = "the folder " + EscapeControls(folder.string()) + " cannot be written: " + why;
    return false;
}
