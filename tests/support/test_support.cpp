#include "support/test_support.h"

#include "platform/codepage.h"
#include "platform/imaging.h"
#include "platform/png_file.h"
#include "toolkit/image_decode.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                                std::error_code(errno, std::generic_category()));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

CodePageGuard::CodePageGuard() : saved_(GetACP()) {}

CodePageGuard::~CodePageGuard() {
    SetAnsiCodePage(saved_);
}

void ForgetImagingLeftovers() {
    if (g_imagingFactory != nullptr)
        g_imagingFactory->Release();
    g_imagingFactory = nullptr;
    // Initialisation is counted and cannot be read back: initialise once more and see.
    for (;;) {
        HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (result == S_OK) {
            CoUninitialize();
            return;
        }
        if (result == S_FALSE)
            CoUninitialize();
        CoUninitialize();
    }
}

static std::string ReadAll(int fd) {
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

RunResult RunQuillory(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& binary) {
    TempDir scratch;
    auto outFile = scratch.path() / "out";
    auto errFile = scratch.path() / "err";

    std::vector<std::string> argStrings{binary};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int fd = open(outFile.c_str(), O_RDONLY);
    if (fd >= 0) {
        result.out = ReadAll(fd);
        close(fd);
    }
    fd = open(errFile.c_str(), O_RDONLY);
    if (fd >= 0) {
        result.err = ReadAll(fd);
        close(fd);
    }
    return result;
}

Image ReadPng(const std::filesystem::path& file) {
    Image image;
    if (!ReadPngRgb(file, image.width, image.height, image.rgb))
        image = Image{};
    return image;
}

} // namespace test
