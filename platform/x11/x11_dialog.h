// The launcher dialog as the X11 back end lays it out and reads input for it: control rectangles
// in pixels, and presses, drags, releases and keys turned into the messages the dialog receives.
// Free of X types so it can be checked without a display.
#pragma once

#include "platform/backend.h"
#include "platform/types.h"

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// A push button held down with the left button: it shows pressed while the pointer is over it,
// and clicks only when the button is released there. Dragging off and letting go cancels.
struct HeldButton {
    WORD id = 0;         // 0: no button is held
    bool inside = false; // the pointer is over the held button
};

// A left-button press at client point (x, y). On an enabled button it starts `press` and makes no
// message; elsewhere in the client area it makes WM_LBUTTONDOWN with `keyFlags` (true). A press
// on a disabled button, or outside the client area, makes nothing.
bool PressMessage(HWND window, HeldButton& press, int x, int y, WPARAM keyFlags, MSG& message);
// The pointer moved to (x, y) with the button still down: true when the held button's look
// changes (it left or re-entered the button).
bool DragHeldButton(const HWND__& window, HeldButton& press, int x, int y);
// The left button let go at (x, y): WM_COMMAND / BN_CLICKED (true) when it is over the button it
// pressed. `press` ends either way.
bool ReleaseMessage(HWND window, HeldButton& press, int x, int y, MSG& message);

// Where the status line stands: below the lowest control, at the controls' left edge. `top` is
// the line's top in client pixels.
void StatusLinePlace(const HWND__& window, int& left, int& top);
