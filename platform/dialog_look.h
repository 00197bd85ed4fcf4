// Where the window back ends draw the dialog's focus ring, its preview column and the hint strip
// over a held frame, in client pixels. Each back end measures text with its own font and paints
// with its own calls; the places and the look's colours are the same everywhere.
#pragma once

#include "platform/backend.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

// 0xRRGGBB.
inline constexpr std::uint32_t kFocusColour = 0x1E5AC8, kHintFaceColour = 0x202228,
                               kHintTextColour = 0xFFFFFF;
// Room between neighbouring buttons, which touch in the template.
inline constexpr int kButtonInset = 2;
inline constexpr int kFocusRingWidth = 2;

// The keyboard focus's ring, inside the button's border: its outer edge, kFocusRingWidth pixels
// wide. False when the button is too small for one.
bool FocusRingPlace(const RECT& control, RECT& ring);

// The strip across the foot of a held frame, and where its text starts (its line's top-left).
struct HintPlaces {
    RECT strip{};
    int textX = 0, textTop = 0;
};
HintPlaces PlaceHint(int windowWidth, int windowHeight, int fontHeight);

// The preview column: the picture at its top, as large as the column allows up to a few times
// its own size while leaving room for the text's lines, and the text below it.
struct PreviewPlaces {
    RECT column{};
    RECT picture{}; // empty when the window has no picture
    int textTop = 0;
};
bool PlacePreview(const HWND__& window, int lineHeight, PreviewPlaces& places);
// The preview picture's pixel (3 bytes) shown at (x, y) of `picture`, scaled to the nearest.
const std::uint8_t* PreviewPixel(const HWND__& window, const RECT& picture, int x, int y);

// Words of `text` in lines no wider than `width` as `measure` finds them; a word wider than that
// stands alone. A line feed starts a new line.
template <class String, class Measure>
std::vector<String> WrapWords(const String& text, int width, Measure measure) {
    using Char = typename String::value_type;
    std::vector<String> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(Char('\n'), start), text.size());
        String line;
        std::size_t word = start;
        while (word < end) {
            std::size_t space = std::min(text.find(Char(' '), word), end);
            String piece = text.substr(word, space - word);
            String longer = line.empty() ? piece : line + Char(' ') + piece;
            if (!line.empty() && measure(longer) > width) {
                lines.push_back(line);
                line = piece;
            } else {
                line = longer;
            }
            word = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
