#include "platform/ending.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {
std::mutex g_hooksLock;
std::vector<EndingHook> g_hooks;
EndingHook g_sink = nullptr;
} // namespace

void AddEndingHook(EndingHook hook) {
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_hooks.push_back(hook);
}

void SendEndingLineTo(EndingHook sink) {
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_sink = sink;
}

void EndProgramNow(const std::string& line, int status) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fflush(stdout);
        std::vector<EndingHook> hooks;
        EndingHook sink;
        {
            std::lock_guard<std::mutex> lock(g_hooksLock);
            hooks = g_hooks;
            sink = g_sink;
        }
        if (sink)
            sink(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook)
            (*hook)(line);
        std::fflush(stderr);
        _exit(status);
    });
    // Only a thread that came while the first was ending gets here, once that one has exited.
    for (;;)
        pause();
}
