// System services of the handset: time, the run-time library's random numbers, the last error,
// critical sections and byte order.
#pragma once

#include "platform/types.h"

#include <mutex>

// SIGINT and SIGTERM, once caught, no longer end the program at once: the signal is noted, and
// the program stops at the next place that asks (a presented frame, the window's wait for
// input) and ends in order. InterruptSignal is the signal caught; 0 while none has come.
void CatchInterrupts();
int InterruptSignal();

// With the virtual clock (--no-sleep), Sleep advances the clock without waiting and
// GetTickCount reads it, so a run is fast and the same every time.
void UseVirtualClock(bool on);
bool IsVirtualClock();
// The virtual clock reads 0 again, as it does when the process starts.
void RestartVirtualClock();
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

DWORD GetLastError();
void SetLastError(DWORD error);

std::uint32_t ntohl(std::uint32_t bigEndian);

// The handset's run-time random numbers, kept apart from the host C library's.
namespace crt {
inline constexpr int RAND_MAX_VALUE = 32767;
void srand(unsigned seed);
int rand();
} // namespace crt

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
