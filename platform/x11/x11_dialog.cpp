#include "platform/x11/x11_dialog.h"

#include <algorithm>

bool PressMessage(HWND window, HeldButton& press, int x, int y, WPARAM keyFlags, MSG& message) {
    press = HeldButton{};
    if (x < 0 || y < 0 || x >= window->width || y >= window->height)
        return false;
    if (const DialogItemTemplate* item = ControlAt(*window, x, y)) {
        // A disabled control swallows the press; the dialog never hears of it.
        if (IsControlEnabled(*window, *item))
            press = HeldButton{item->id, true};
        return false;
    }
    message = MSG{};
    message.hwnd = window;
    message.message = WM_LBUTTONDOWN;
    message.wParam = keyFlags;
    message.lParam = static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    return true;
}

bool DragHeldButton(const HWND__& window, HeldButton& press, int x, int y) {
    if (press.id == 0)
        return false;
    const DialogItemTemplate* item = ControlAt(window, x, y);
    bool inside = item != nullptr && item->id == press.id;
    if (inside == press.inside)
        return false;
    press.inside = inside;
    return true;
}

bool ReleaseMessage(HWND window, HeldButton& press, int x, int y, MSG& message) {
    WORD id = press.id;
    press = HeldButton{};
    const DialogItemTemplate* item = id != 0 ? ControlAt(*window, x, y) : nullptr;
    if (item == nullptr || item->id != id)
        return false;
    message = MSG{};
    message.hwnd = window;
    message.message = WM_COMMAND;
    message.wParam = MAKEWPARAM(id, BN_CLICKED);
    return true;
}

void StatusLinePlace(const HWND__& window, int& left, int& top) {
    // A line's gap below the controls, in dialog units.
    constexpr int kGap = 6;
    const DialogTemplate* dialog = window.dialog;
    int leftUnits = 8, bottomUnits = 0;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        leftUnits = i == 0 ? item.x : std::min<int>(leftUnits, item.x);
        bottomUnits = std::max(bottomUnits, item.y + item.cy);
    }
    left = DialogUnitsToPixelsX(leftUnits);
    top = DialogUnitsToPixelsY(bottomUnits + kGap);
}
