// A message box: a small toplevel with the text and an OK button, the dialog its parent. It is
// modal: until it closes (a click in it, a key, or the compositor's close) the dialog's input is
// dropped.
#include "platform/message_box_layout.h"
#include "platform/system.h"
#include "platform/wayland/wayland_internal.h"

#include <xdg-shell-client-protocol.h>

#include <algorithm>

namespace wayland {

namespace {

struct BoxLayout {
    std::vector<std::u16string> lines;
    MessageBoxPlaces places;
};

BoxLayout LayOut(const std::u16string& text) {
    BoxLayout layout;
    layout.lines = MessageBoxLines(text);
    int textWidth = 0;
    for (const std::u16string& line : layout.lines)
        textWidth = std::max(textWidth, paint::TextWidth(line));
    // A larger box would be a shared-memory buffer beyond any screen.
    layout.places = PlaceMessageBox(static_cast<int>(layout.lines.size()), textWidth,
                                    paint::LineHeight(), 4096);
    return layout;
}

void PaintBox(Toplevel& box, const BoxLayout& layout) {
    const MessageBoxPlaces& places = layout.places;
    ShmBuffer* buffer = FreeBuffer(box, places.width, places.height);
    if (!buffer)
        return;
    using namespace paint;
    Fill(*buffer, {0, 0, places.width, places.height}, kBoxFace);
    int y = kMessageBoxMargin;
    for (const std::u16string& line : layout.lines) {
        Text(*buffer, kMessageBoxMargin, y, line, kText, kBoxFace);
        y += places.lineHeight;
    }
    Button(*buffer, places.button, u"OK", true, false);
    PresentBuffer(box, *buffer);
}

} // namespace

void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    BoxLayout layout = LayOut(text);
    Toplevel box;
    g_wl.box = &box;
    g_wl.boxDone = false;
    if (OpenToplevel(box, caption, layout.places.width, layout.places.height,
                     NativeOf(owner)->top.toplevel)) {
        PaintBox(box, layout);
        while (!g_wl.boxDone && !g_wl.lost && InterruptSignal() == 0)
            DispatchEvents(true);
    }
    g_wl.box = nullptr;
    CloseToplevel(box);
    // What reached the dialog meanwhile is dropped.
    std::erase_if(g_wl.messages, [owner](const MSG& m) { return m.hwnd == owner; });
    RoundTrip();
}

} // namespace wayland
