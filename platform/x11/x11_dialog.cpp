#include "platform/x11/x11_dialog.h"

#include <X11/keysym.h>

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

WPARAM VirtualKeyFromKeySym(unsigned long keySym) {
    // Keys in a range map to consecutive virtual keys.
    struct Range {
        unsigned long first, last;
        WPARAM key;
    };
    static const Range kKeys[] = {
        {XK_BackSpace, XK_BackSpace, 0x08},
        {XK_Tab, XK_Tab, 0x09},
        {XK_Return, XK_Return, 0x0D},
        {XK_KP_Enter, XK_KP_Enter, 0x0D},
        {XK_Shift_L, XK_Shift_L, 0x10},
        {XK_Shift_R, XK_Shift_R, 0x10},
        {XK_Control_L, XK_Control_L, 0x11},
        {XK_Control_R, XK_Control_R, 0x11},
        {XK_Alt_L, XK_Alt_L, 0x12},
        {XK_Alt_R, XK_Alt_R, 0x12},
        {XK_Escape, XK_Escape, 0x1B},
        {XK_space, XK_space, 0x20},
        {XK_Prior, XK_Next, 0x21},
        {XK_End, XK_End, 0x23},
        {XK_Home, XK_Home, 0x24},
        {XK_Left, XK_Down, 0x25}, // left, up, right, down
        {XK_Insert, XK_Insert, 0x2D},
        {XK_Delete, XK_Delete, 0x2E},
        {XK_0, XK_9, 0x30},
        {XK_A, XK_Z, 0x41},
        {XK_a, XK_z, 0x41},
        {XK_F1, XK_F12, 0x70},
    };
    for (const Range& range : kKeys)
        if (keySym >= range.first && keySym <= range.last)
            return range.key + (keySym - range.first);
    return 0;
}
