#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The inherited environment with `entries` set over it: getenv takes the first of two entries of
// one name, so an added one must replace, not follow, the inherited one.
std::vector<std::string> Environment(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string name = NameOf(*e);
        bool replaced = false;
        for (const std::string& entry : entries)
            replaced = replaced || NameOf(entry) == name;
        if (!replaced)
            out.emplace_back(*e);
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

Process::Process(const std::vector<std::string>& args, const ProcessOptions& options) {
    if (args.empty()) {
        m_error = "nothing to run";
        return;
    }
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    if (!options.environment.empty()) {
        envStrings = Environment(options.environment);
        envp = Pointers(envStrings);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
    if (!options.output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!options.defaultSignals.empty()) {
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : options.defaultSignals)
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t id = -1;
    int failed = posix_spawnp(&id, argv[0], &actions, &attributes, argv.data(),
                              envp.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        m_error = "cannot run " + args[0] + ": " + std::strerror(failed);
        return;
    }
    m_id = id;
    m_started = true;
}

Process::~Process() {
    Kill();
}

bool Process::Reap(bool block) {
    if (m_id < 0)
        return true;
    int status = 0;
    rusage usage{};
    pid_t got;
    while ((got = wait4(m_id, &status, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
    }
    if (got == 0)
        return false;
    m_id = -1;
    if (got < 0) {
        m_error = std::string("lost the child process: ") + std::strerror(errno);
        return true;
    }
    if (WIFEXITED(status))
        m_end.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_end.signal = WTERMSIG(status);
    m_end.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    m_end.peakKilobytes = usage.ru_maxrss;
    m_end.minorFaults = usage.ru_minflt;
    return true;
}

ProcessEnd Process::Wait() {
    Reap(true);
    return m_end;
}

std::optional<ProcessEnd> Process::Wait(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_end;
}

void Process::Signal(int signal) {
    if (m_id > 0)
        kill(m_id, signal);
}

void Process::Kill() {
    if (m_id > 0) {
        kill(m_id, SIGKILL);
        Reap(true);
    }
}

fs::path ThisProgramFile(std::string& error) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        error = "cannot find the program's own file: " + ec.message();
    return self;
}
