// Key symbols, as X11 and xkbcommon both number them, turned into the virtual keys the dialog's
// messages carry. One table for every back end that reads a keyboard.
#pragma once

#include "platform/types.h"

// The virtual key of a key symbol; 0 for keys that have none here.
WPARAM VirtualKeyFromKeySym(unsigned long keySym);
// Shift, Control and the other keys that only change what another key means.
bool IsModifierKeySym(unsigned long keySym);
