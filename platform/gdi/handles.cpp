// The one registry of GDI handles: objects (bitmaps and fonts) by their address, device contexts
// by a number of their own.
#include "platform/gdi/gdi_internal.h"

#include <unordered_map>
#include <unordered_set>

namespace gdi {

namespace {

// Addresses are kept inverted, so the leak checker still finds an object or a context nobody
// deleted.
std::uintptr_t Hide(const void* object) {
    return ~reinterpret_cast<std::uintptr_t>(object);
}

std::unordered_set<std::uintptr_t>& LiveObjects() {
    static std::unordered_set<std::uintptr_t> live;
    return live;
}

struct Contexts {
    std::unordered_map<std::uintptr_t, std::uintptr_t> open; // handle to hidden address
    std::uintptr_t next = 0x1000;
};

Contexts& OpenContexts() {
    static Contexts contexts;
    return contexts;
}

} // namespace

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

void Register(const void* object) {
    LiveObjects().insert(Hide(object));
}
void Unregister(const void* object) {
    LiveObjects().erase(Hide(object));
}
bool IsLive(const void* object) {
    return LiveObjects().count(Hide(object)) != 0;
}

HDC AddContext(HDC__* context) {
    Contexts& contexts = OpenContexts();
    std::uintptr_t handle = contexts.next;
    contexts.next += 4;
    contexts.open[handle] = Hide(context);
    return reinterpret_cast<HDC>(handle);
}

HDC__* FindContext(HDC dc) {
    const Contexts& contexts = OpenContexts();
    auto found = contexts.open.find(reinterpret_cast<std::uintptr_t>(dc));
    return found == contexts.open.end() ? nullptr : reinterpret_cast<HDC__*>(~found->second);
}

void RemoveContext(HDC dc) {
    OpenContexts().open.erase(reinterpret_cast<std::uintptr_t>(dc));
}

} // namespace gdi
