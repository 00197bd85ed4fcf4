#include "platform/process.h"

#include "platform/signal_cleanup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string NameOf(const std::string& entry) {
    // Without an equals sign find gives npos, and the whole entry counts as the name.
    return entry.substr(0, entry.find('='));
}

// The inherited environment with `entries` set over it: getenv takes the first of two entries of
// one name, so an added one must replace, not follow, the inherited one.
std::vector<std::string> Environment(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string name = NameOf(*e);
        // With A=1 inherited and A=2 in `entries`, the inherited A=1 is left out here and A=2 is
        // appended below.
        bool replaced = false;
        for (const std::string& entry : entries)
            replaced = replaced || NameOf(entry) == name;
        if (!replaced)
            out.emplace_back(*e);
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// The result points into `strings`, which must therefore outlive it and stay unchanged. The null
// at the end is how the spawn call finds the end of the list.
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

    // The child's ends of the pipes: [0] its input, [1] its output. Close-on-exec here, as the
    // child gets them through dup2.
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (options.pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) {
        m_error = std::string("cannot make pipes to a child process: ") + std::strerror(errno);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            if (fd >= 0)
                close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipes) {
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    }
    if (!options.input.empty() && !options.pipes)
        posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
    if (!options.output.empty() && !options.pipes)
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
    // A signal that ends this program takes the child with it (platform/signal_cleanup.h): the
    // child is watched before the signal can come, and starts with this thread's own mask.
    WatchEndingSignals();
    std::optional<EndingSignalsHeld> held(std::in_place);
    posix_spawnattr_setsigmask(&attributes, &held->saved());
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK));
    pid_t id = -1;
    int failed = posix_spawnp(&id, argv[0], &actions, &attributes, argv.data(),
                              envp.empty() ? environ : envp.data());
    if (failed == 0)
        WatchChild(id);
    held.reset();
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (options.pipes) {
        close(toChild[0]);
        close(fromChild[1]);
        m_input = toChild[1];
        m_output = fromChild[0];
        if (failed != 0) {
            CloseInput();
            close(m_output);
            m_output = -1;
        }
    }
    if (failed != 0) {
        m_error = "cannot run " + args[0] + ": " + std::strerror(failed);
        return;
    }
    m_id = id;
    m_started = true;
}

Process::~Process() {
    CloseInput();
    Kill();
    if (m_output >= 0)
        close(m_output);
}

bool Process::Reap(bool block) {
    if (m_id < 0)
        return true;
    // Seen to end without being reaped, then reaped with the ending signals held: its number is
    // forgotten before another process can take it, and the signal's clean-up never kills that
    // one.
    siginfo_t seen{};
    int looked;
    while ((looked = waitid(P_PID, static_cast<id_t>(m_id), &seen,
                            WEXITED | WNOWAIT | (block ? 0 : WNOHANG))) < 0 &&
           errno == EINTR) {
    }
    if (looked == 0 && seen.si_pid == 0)
        return false;
    int status = 0;
    rusage usage{};
    pid_t got;
    {
        EndingSignalsHeld held;
        while ((got = wait4(m_id, &status, WNOHANG, &usage)) < 0 && errno == EINTR) {
        }
        if (got != 0)
            ForgetChild(m_id);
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
    // The child is looked at before the clock, so 0 seconds still makes one check. The 20 ms pause
    // means the return can come that much after the deadline.
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_end;
}

void Process::Signal(int signal) {
    // The test matters beyond a finished child: kill with an id of -1 would signal every process
    // this one may signal.
    if (m_id > 0)
        kill(m_id, signal);
}

void Process::Kill() {
    if (m_id > 0) {
        // SIGKILL cannot be caught or ignored, so the blocking wait that follows ends, and no
        // zombie is left.
        kill(m_id, SIGKILL);
        Reap(true);
    }
}

bool Process::Send(std::string_view text) {
    if (m_input < 0)
        return false;
    // A child that has gone must not take this process with it: SIGPIPE is held back while
    // writing, and one this write raised is taken off again.
    sigset_t pipeSignal, before, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&pending);
    // A SIGPIPE that was pending before the write belongs to someone else and must not be taken
    // off below.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool sent = true;
    while (!text.empty()) {
        ssize_t written = write(m_input, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            sent = false;
            break;
        }
        // A pipe may accept only part of the text; the rest goes round the loop again.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (!sent && errno == EPIPE && !alreadyPending) {
        // A zero timeout takes the pending signal without waiting. This comes before the old mask
        // is restored, or the signal would be delivered at that moment.
        timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return sent;
}

void Process::CloseInput() {
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
}

Process::Reading Process::ReadLine(std::string& line, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Buffered text is searched before anything is read: with "ab\ncd" held, the line is "ab"
        // and "cd" stays. Lines already received are thus handed out even after the pipe has
        // ended.
        if (std::size_t end = m_received.find('\n'); end != std::string::npos) {
            line = m_received.substr(0, end);
            m_received.erase(0, end + 1);
            return Reading::Line;
        }
        if (m_output < 0)
            return Reading::Ended;
        int wait = -1;
        if (seconds >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Held at 0 or more, as poll takes a negative timeout to mean waiting without limit,
            // which is wanted only for negative `seconds`.
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        pollfd ready{m_output, POLLIN, 0};
        int polled = poll(&ready, 1, wait);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return Reading::NotYet;
        char buffer[4096];
        ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes means the writing end is closed. Going round once more gives Ended through
        // the m_output test.
        if (got <= 0) {
            close(m_output);
            m_output = -1;
            continue;
        }
        m_received.append(buffer, static_cast<std::size_t>(got));
    }
}

fs::path ThisProgramFile(std::string& error) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        error = "cannot find the program's own file: " + ec.message();
    return self;
}
