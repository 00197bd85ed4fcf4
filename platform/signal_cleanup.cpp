#include "platform/signal_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// free (0), being filled in (1), or naming something that exists (2).
struct CleanupSlot {
    std::atomic<int> state{0};
    char path[4096];
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

namespace {

// Files are written a few at a time; a temporary folder and a child are held for each fresh run
// running at once (up to 1024).
CleanupSlot g_files[32];
CleanupSlot g_folders[1040];
std::atomic<pid_t> g_children[1040];

std::atomic<bool> g_ending{false};

// Waits out a slot another thread is filling in (it holds the signal off meanwhile), so that it
// names its thing in a moment, or makes none.
bool Made(const CleanupSlot& slot) {
    for (int wait = 0; slot.state.load() == 1 && wait < 1000; ++wait) {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return slot.state.load() == 2;
}

// Everything under the folder at `name` (relative to `at`), then the folder. Passes are made
// until one removes nothing, as a listing taken while removing may skip entries.
void RemoveTree(int at, const char* name, int depth) {
    if (unlinkat(at, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    int folder = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0 && depth < 8) {
        for (bool removed = true; removed;) {
            removed = false;
            lseek(folder, 0, SEEK_SET);
            alignas(dirent64) char buffer[8192];
            ssize_t got;
            while ((got = getdents64(folder, buffer, sizeof buffer)) > 0)
                for (ssize_t offset = 0; offset < got;) {
                    auto* entry = reinterpret_cast<dirent64*>(buffer + offset);
                    offset += entry->d_reclen;
                    const char* entryName = entry->d_name;
                    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
                        continue;
                    RemoveTree(folder, entryName, depth + 1);
                    removed = true;
                }
        }
    }
    if (folder >= 0)
        close(folder);
    unlinkat(at, name, AT_REMOVEDIR);
}

void CleanUpAndDie(int signalNumber) {
    g_ending.store(true);
    int saved = errno;
    // The children first: a worker still writing into a folder would refill it.
    for (std::atomic<pid_t>& child : g_children)
        if (pid_t id = child.load(); id > 0)
            kill(id, SIGKILL);
    for (std::atomic<pid_t>& child : g_children)
        if (pid_t id = child.load(); id > 0)
            while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
            }
    for (CleanupSlot& slot : g_files)
        if (Made(slot))
            unlink(slot.path);
    for (CleanupSlot& slot : g_folders)
        if (Made(slot))
            RemoveTree(AT_FDCWD, slot.path, 0);
    errno = saved;
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : kEndingSignals)
        sigaddset(&held, signalNumber);
    pthread_sigmask(SIG_BLOCK, &held, &m_saved);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

void WatchEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signalNumber : kEndingSignals) {
            struct sigaction current {};
            if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0)
                continue;
            struct sigaction handler {};
            handler.sa_handler = CleanUpAndDie;
            sigemptyset(&handler.sa_mask);
            // One handler at a time: a second signal waits for the first's clean-up.
            for (int other : kEndingSignals)
                sigaddset(&handler.sa_mask, other);
            sigaction(signalNumber, &handler, nullptr);
        }
    });
}

bool EndingOnSignal() {
    return g_ending.load();
}

CleanupSlot* ClaimCleanup(Leftover kind) {
    auto claim = [&](auto& slots) -> CleanupSlot* {
        for (CleanupSlot& slot : slots) {
            int expected = 0;
            if (slot.state.compare_exchange_strong(expected, 1))
                return &slot;
        }
        return nullptr;
    };
    return kind == Leftover::File ? claim(g_files) : claim(g_folders);
}

CleanupSlot* MarkMade(CleanupSlot* slot, const std::string& path) {
    if (!slot)
        return nullptr;
    if (path.size() >= sizeof slot->path) {
        slot->state.store(0);
        return nullptr;
    }
    std::memcpy(slot->path, path.c_str(), path.size() + 1);
    slot->state.store(2);
    return slot;
}

void ReleaseCleanup(CleanupSlot* slot) {
    if (slot)
        slot->state.store(0);
}

void WatchChild(pid_t child) {
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, child))
            return;
    }
}

void ForgetChild(pid_t child) {
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t expected = child;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}
