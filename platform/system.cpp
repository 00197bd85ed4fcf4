/*
 * Provides the clock, signal note, last error, random numbers and locks on top of the standard
 * library. Sleep and GetTickCount follow the same switch, so in virtual time only Sleep moves the
 * clock. The last error is kept per thread, while the random seed and clock are shared by the
 * whole process.
 */
#include "platform/system.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace {
volatile std::sig_atomic_t g_interruptSignal = 0;

extern "C" void NoteInterrupt(int signal) {
    // Storing to a volatile sig_atomic_t is among the few things a signal handler may do.
    g_interruptSignal = signal;
}
} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
    return g_interruptSignal;
}

static bool g_virtualClock = false;
static DWORD g_virtualTicks = 0;
static const auto g_clockStart = std::chrono::steady_clock::now();
static thread_local DWORD g_lastError = 0;
static std::uint32_t g_randSeed = 1;

void UseVirtualClock(bool on) {
    g_virtualClock = on;
}
bool IsVirtualClock() {
    return g_virtualClock;
}
void RestartVirtualClock() {
    g_virtualTicks = 0;
}

void Sleep(DWORD milliseconds) {
    if (g_virtualClock)
        g_virtualTicks += milliseconds;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    if (g_virtualClock)
        return g_virtualTicks;
    auto elapsed = std::chrono::steady_clock::now() - g_clockStart;
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

DWORD GetLastError() {
    return g_lastError;
}
void SetLastError(DWORD error) {
    g_lastError = error;
}

std::uint32_t ntohl(std::uint32_t bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(&bigEndian);
    // Built from bytes in memory order, so the host's own order does not matter: 0, 0, 1, 2 gives
    // 258.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

namespace crt {
void srand(unsigned seed) {
    g_randSeed = seed;
}

int rand() {
    // Unsigned arithmetic wraps at 32 bits. From seed 1 the state becomes 2745024, whose upper
    // half gives 41.
    g_randSeed = g_randSeed * 214013u + 2531011u;
    return static_cast<int>((g_randSeed >> 16) & 0x7FFF);
}
} // namespace crt

// The mutex member constructs and destroys itself, so nothing is left to do here.
void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    section->mutex.lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    section->mutex.unlock();
}
