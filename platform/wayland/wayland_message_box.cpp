// A message box: a small toplevel with the text and an OK button, the dialog its parent. It is
// modal: until it closes (a click in it, a key, or the compositor's close) the dialog's input is
// dropped.
#include "platform/wayland/wayland_internal.h"

#include <xdg-shell-client-protocol.h>

#include <algorithm>

namespace wayland {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kMinimumWidth = 200;

struct BoxLayout {
    std::vector<std::u16string> lines;
    int lineHeight = 0;
    int width = 0, height = 0;
    RECT button{};
};

BoxLayout LayOut(const std::u16string& text) {
    BoxLayout layout;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(u'\n', start);
        layout.lines.push_back(text.substr(start, end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    layout.lineHeight = paint::LineHeight() + 2;
    int textWidth = 0;
    for (const std::u16string& line : layout.lines)
        textWidth = std::max(textWidth, paint::TextWidth(line));
    layout.width = std::min(4096, std::max(kMinimumWidth, textWidth + 2 * kMargin));
    int textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    layout.height = std::min(4096, kMargin + textHeight + kMargin + kButtonHeight + kMargin);
    int buttonLeft = (layout.width - kButtonWidth) / 2;
    int buttonTop = layout.height - kMargin - kButtonHeight;
    layout.button = {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
    return layout;
}

void PaintBox(Toplevel& box, const BoxLayout& layout) {
    ShmBuffer* buffer = FreeBuffer(box, layout.width, layout.height);
    if (!buffer)
        return;
    using namespace paint;
    Fill(*buffer, {0, 0, layout.width, layout.height}, kBoxFace);
    int y = kMargin;
    for (const std::u16string& line : layout.lines) {
        Text(*buffer, kMargin, y, line, kText, kBoxFace);
        y += layout.lineHeight;
    }
    Button(*buffer, layout.button, u"OK", true, false);
    PresentBuffer(box, *buffer);
}

} // namespace

void RunMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text) {
    BoxLayout layout = LayOut(text);
    Toplevel box;
    g_wl.box = &box;
    g_wl.boxDone = false;
    if (OpenToplevel(box, caption, layout.width, layout.height, NativeOf(owner)->top.toplevel)) {
        PaintBox(box, layout);
        while (!g_wl.boxDone && !g_wl.lost)
            DispatchEvents(true);
    }
    g_wl.box = nullptr;
    CloseToplevel(box);
    // What reached the dialog meanwhile is dropped.
    std::erase_if(g_wl.messages, [owner](const MSG& m) { return m.hwnd == owner; });
    RoundTrip();
}

} // namespace wayland
