/*
 * Keeps a table from handle number to pixel block behind one mutex. The table copies the
 * description of a block but does not own its pixels, so whoever opens a context closes it before
 * freeing them.
 */
#include "platform/device_context.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_contextsLock;
std::unordered_map<std::uintptr_t, PixelTarget> g_contexts;
// Handles count up from here and are never handed out twice.
std::uintptr_t g_nextContext = 0x1000;

} // namespace

HDC OpenDeviceContext(const PixelTarget& target) {
    std::lock_guard<std::mutex> hold(g_contextsLock);
    std::uintptr_t handle = g_nextContext;
    // Handles run 0x1000, 0x1004, 0x1008, which leaves null free to mean no context.
    g_nextContext += 4;
    g_contexts[handle] = target;
    return reinterpret_cast<HDC>(handle);
}

void CloseDeviceContext(HDC dc) {
    std::lock_guard<std::mutex> hold(g_contextsLock);
    g_contexts.erase(reinterpret_cast<std::uintptr_t>(dc));
}

bool FindPixelTarget(HDC dc, PixelTarget& target) {
    std::lock_guard<std::mutex> hold(g_contextsLock);
    auto found = g_contexts.find(reinterpret_cast<std::uintptr_t>(dc));
    if (found == g_contexts.end())
        return false;
    target = found->second;
    return true;
}
