// The fuzz executables' message box: the loaders call it on every damaged file, and a campaign
// runs thousands a second. Nothing is shown; the window framework is not linked.
#include "platform/window.h"

int MessageBoxW(HWND, const WCHAR*, const WCHAR*, UINT) {
    return IDOK;
}
