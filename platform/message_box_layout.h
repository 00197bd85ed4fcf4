// Where a message box puts its lines of text and its OK button, in pixels from the box's top-left
// corner. The back ends measure the text with their own fonts and paint it themselves.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

// Around the text, and between it and the button.
inline constexpr int kMessageBoxMargin = 16;

struct MessageBoxPlaces {
    int lineHeight = 0; // from one line's top to the next's
    int width = 0, height = 0;
    RECT button{};
};

// For `lineCount` lines, the widest `textWidth` pixels, in a font `fontHeight` pixels high. Width
// and height stop at `largest`.
MessageBoxPlaces PlaceMessageBox(int lineCount, int textWidth, int fontHeight, int largest);

// The text's lines, split at '\n'; a text without one is one line.
template <class String> std::vector<String> MessageBoxLines(const String& text) {
    std::vector<String> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == String::npos)
            return lines;
        start = end + 1;
    }
}
