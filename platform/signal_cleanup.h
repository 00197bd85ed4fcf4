// What a signal that ends the program (SIGINT, SIGTERM, SIGHUP) must not leave behind: the child
// processes, killed and waited for first so that nothing writes any more, then the files being
// written and the temporary folders, removed. The handler may only read memory and make system
// calls, so each is named in a fixed slot. A signal the program was told to ignore, or that
// someone else handles, is left alone.
#pragma once

#include <signal.h>
#include <string>
#include <sys/types.h>

// Holds the ending signals off in this thread, so that a thing and its slot appear and go
// together: the handler never misses one, nor removes a name that is not ours.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    // The thread's mask from before.
    const sigset_t& saved() const { return m_saved; }

  private:
    sigset_t m_saved;
};

// Installs the handler, once.
void WatchEndingSignals();

// Whether a signal is ending the program now: nothing new may be made then.
bool EndingOnSignal();

enum class Leftover { File, Folder };
struct CleanupSlot;

// With the signals held: a slot claimed before the thing is made, and given its path once it
// exists. Null when every slot is taken, and the path forgotten when too long: the thing is
// then still removed in order, only not on a signal.
CleanupSlot* ClaimCleanup(Leftover kind);
CleanupSlot* MarkMade(CleanupSlot* slot, const std::string& path);
// Once the thing is gone or in its place; null is allowed.
void ReleaseCleanup(CleanupSlot* slot);

// With the signals held, right after the child is started and right after it is reaped.
void WatchChild(pid_t child);
void ForgetChild(pid_t child);
