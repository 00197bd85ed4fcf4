// The launcher dialog as the X11 back end lays it out and reads input for it: control rectangles
// in pixels, and clicks and keys turned into the messages the dialog receives. Free of X types so
// it can be checked without a display.
#pragma once

#include "platform/backend.h"
#include "platform/types.h"

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// A control's rectangle in client pixels (right and bottom exclusive). Edges are converted one by
// one, so controls that touch in dialog units touch in pixels too.
RECT ControlRect(const DialogItemTemplate& item);
bool IsControlEnabled(const HWND__& window, const DialogItemTemplate& item);

// A left-button press at client point (x, y): WM_COMMAND / BN_CLICKED on an enabled button,
// WM_LBUTTONDOWN with `keyFlags` elsewhere in the client area. False when the press makes no
// message: on a disabled button, or outside the client area.
bool ClickMessage(HWND window, int x, int y, WPARAM keyFlags, MSG& message);

// The virtual key of an X key symbol; 0 for keys that have none here.
WPARAM VirtualKeyFromKeySym(unsigned long keySym);
