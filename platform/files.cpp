#include "platform/files.h"

#include "platform/data_folders.h"
#include "platform/find_files.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

static fs::path g_storageCardOverride;

static const std::u16string kCardPrefix = u"\\SD Card";

void SetStorageCardFolder(const fs::path& folder) {
    g_storageCardOverride = folder;
}

fs::path StorageCardFolder() {
    if (!g_storageCardOverride.empty())
        return g_storageCardOverride;
    if (const char* env = std::getenv("QUILLORY_STORAGE_CARD"); env && *env)
        return fs::path(env);
    // Looked up once: the card's place does not change while the program runs, and every
    // file on it asks.
    static const fs::path card = [] {
        fs::path found = FindDataFile("SD Card");
        return found.empty() ? ExecutableFolder() / "SD Card" : found;
    }();
    return card;
}

// The program's folder, as device paths see it, also holds the program's installed data: a file
// looked for beside the executable and not there is taken from the data folders, so the
// executable's folder keeps its meaning wherever the program was installed.
static fs::path InProgramFolder(const fs::path& host) {
    // A path with no "." or ".." in it is normal already: outside the program's folder unless
    // it starts with it, which a scan of a music folder can tell at once.
    const std::string& text = host.native();
    const std::string& program = ExecutableFolder().native();
    bool below = text.compare(0, program.size(), program) == 0 &&
                 (text.size() == program.size() || text[program.size()] == '/' ||
                  (!program.empty() && program.back() == '/'));
    if (!below && text.find("/.") == std::string::npos)
        return host;
    fs::path relative = host.lexically_normal().lexically_relative(ExecutableFolder());
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return host;
    std::error_code error;
    if (fs::exists(host, error))
        return host;
    fs::path found = FindDataFile(relative);
    return found.empty() ? host : found;
}

static bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    std::u16string a(text.substr(0, prefix.size())), b(prefix);
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

fs::path HostPathFromDevice(const WCHAR* devicePath) {
    if (devicePath == nullptr || devicePath[0] != u'\\')
        return {};
    std::u16string_view path(devicePath);
    fs::path base("/");
    bool onCard = StartsWithNoCase(path, kCardPrefix) &&
                  (path.size() == kCardPrefix.size() || path[kCardPrefix.size()] == u'\\');
    if (onCard) {
        base = StorageCardFolder();
        path.remove_prefix(kCardPrefix.size());
    }
    std::u16string rest(path);
    for (auto& c : rest)
        if (c == u'\\')
            c = u'/';
    while (!rest.empty() && rest.front() == u'/')
        rest.erase(rest.begin());
    if (rest.empty())
        return base;
    fs::path host = base / fs::path(WideToHostBytes(rest));
    return onCard ? host : InProgramFolder(host);
}

std::u16string DevicePathFromHost(const fs::path& hostPath) {
    std::error_code error;
    fs::path absolute = fs::absolute(hostPath, error).lexically_normal();
    fs::path card = fs::absolute(StorageCardFolder(), error).lexically_normal();
    std::u16string device;
    fs::path relative = absolute.lexically_relative(card);
    if (!relative.empty() && *relative.begin() != "..") {
        device = kCardPrefix;
        if (relative != ".") {
            device += u'\\';
            device += HostBytesToWide(relative.string());
        }
    } else {
        device = HostBytesToWide(absolute.string());
    }
    for (auto& c : device)
        if (c == u'/')
            c = u'\\';
    return device;
}

// The handset's last error for a file that would not open, as its file system gives it.
static DWORD LastErrorForOpen(const fs::path& host, int error) {
    switch (error) {
    case ENOENT: {
        std::error_code ignored;
        return fs::is_directory(host.parent_path(), ignored) ? ERROR_FILE_NOT_FOUND
                                                             : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::FILE* OpenHostFileForReading(const fs::path& hostPath, std::string* why) {
    // errno stays meaningful for callers that sort failures by it.
    auto fail = [why](int error, const char* reason) -> std::FILE* {
        if (why != nullptr)
            *why = reason;
        errno = error;
        return nullptr;
    };
    int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno, std::strerror(errno));
    struct stat status;
    if (fstat(fd, &status) != 0) {
        int error = errno;
        close(fd);
        return fail(error, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        if (S_ISDIR(status.st_mode))
            return fail(EISDIR, std::strerror(EISDIR));
        return fail(EINVAL, "not a regular file");
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        int error = errno;
        close(fd);
        return fail(error, std::strerror(error));
    }
    return file;
}

std::FILE* OpenDeviceFile(const WCHAR* devicePath, const char* mode, std::string* why) {
    fs::path host = HostPathFromDevice(devicePath);
    if (host.empty()) {
        if (why != nullptr)
            *why = "not an absolute device path";
        SetLastError(ERROR_INVALID_NAME);
        errno = ENOENT;
        return nullptr;
    }
    errno = 0;
    std::FILE* file = nullptr;
    if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr) {
        file = OpenHostFileForReading(host, why);
    } else {
        file = std::fopen(host.c_str(), mode);
        if (file == nullptr && why != nullptr)
            *why = std::strerror(errno);
    }
    if (file == nullptr) {
        int error = errno;
        SetLastError(LastErrorForOpen(host, error));
        // Callers may still ask errno why.
        errno = error;
    }
    return file;
}

DWORD GetModuleFileNameW(HINSTANCE, WCHAR* out, DWORD capacity) {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    std::u16string device = DevicePathFromHost(exe);
    if (capacity == 0)
        return 0;
    if (!WideCopy(out, capacity, device.c_str()))
        return 0;
    return static_cast<DWORD>(device.size());
}
