/*
 * Classifies key symbols by number alone, with no keyboard state. The lookup scans a constant
 * table of inclusive ranges and carries a symbol's offset in its range over to the virtual key;
 * the modifier test is separate, so Shift passes both.
 */
#include "platform/key_symbols.h"

// X11's names for the symbols; xkbcommon gives the same numbers.
#include <X11/keysym.h>

WPARAM VirtualKeyFromKeySym(unsigned long keySym) {
    // Keys in a range map to consecutive virtual keys.
    struct Range {
        unsigned long first, last;
        WPARAM key;
    };
    // No two ranges overlap, so their order is free. Both letter cases give one key: XK_c and XK_C
    // are 0x43.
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
    // XK_Down is 3 past XK_Left, giving 0x25 + 3 = 0x28.
    for (const Range& range : kKeys)
        if (keySym >= range.first && keySym <= range.last)
            return range.key + (keySym - range.first);
    return 0;
}

// Num Lock is named by itself because its number lies outside both ranges.
bool IsModifierKeySym(unsigned long keySym) {
    return (keySym >= XK_Shift_L && keySym <= XK_Hyper_R) ||
           (keySym >= XK_ISO_Lock && keySym <= XK_ISO_Level5_Lock) || keySym == XK_Mode_switch ||
           keySym == XK_Num_Lock;
}
