// Ending the program at once, from whichever thread, on a failure it cannot go on from: its
// display gone, a file it must write that cannot be written. Nothing is unwound (another thread
// may be waiting inside a driver on a dead connection), so what is in hand is finished or removed
// by hooks: the first thread to end says its line on standard error, runs every hook with that
// line, newest first, and exits; a thread that comes later waits for it.
#pragma once

#include <string>

// A hook must not wait for the display, and must not end the program itself.
using EndingHook = void (*)(const std::string& line);
void AddEndingHook(EndingHook hook);

// The line goes to `sink` in place of standard error: a worker process tells its parent, which
// says it once for all its workers.
void SendEndingLineTo(EndingHook sink);

// `line` is said as it stands ("quillory: " included); the status is the program's.
[[noreturn]] void EndProgramNow(const std::string& line, int status = 1);
