#include "platform/x11/x11_dialog.h"

#include <X11/keysym.h>

RECT ControlRect(const DialogItemTemplate& item) {
    return {DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
            DialogUnitsToPixelsX(item.x + item.cx), DialogUnitsToPixelsY(item.y + item.cy)};
}

bool IsControlEnabled(const HWND__& window, const DialogItemTemplate& item) {
    return window.enableAllControls || (item.style & WS_DISABLED) == 0;
}

bool ClickMessage(HWND window, int x, int y, WPARAM keyFlags, MSG& message) {
    if (x < 0 || y < 0 || x >= window->width || y >= window->height)
        return false;
    message = MSG{};
    message.hwnd = window;
    const DialogTemplate* dialog = window->dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        RECT r = ControlRect(item);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        // A disabled control swallows the press; the dialog never hears of it.
        if (!IsControlEnabled(*window, item))
            return false;
        message.message = WM_COMMAND;
        message.wParam = MAKEWPARAM(item.id, BN_CLICKED);
        return true;
    }
    message.message = WM_LBUTTONDOWN;
    message.wParam = keyFlags;
    message.lParam = static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    return true;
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
