/*
 * Computes the box's size from the measured text, then centres the button across it and places it
 * up from the bottom edge.
 */
#include "platform/message_box_layout.h"

#include <algorithm>

namespace {

constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kMinimumWidth = 200;

} // namespace

MessageBoxPlaces PlaceMessageBox(int lineCount, int textWidth, int fontHeight, int largest) {
    MessageBoxPlaces places;
    places.lineHeight = fontHeight + 2;
    // `largest` is applied last, so it wins even over the minimum width. Text 100 wide needs 132
    // and gets 200.
    places.width = std::min(largest, std::max(kMinimumWidth, textWidth + 2 * kMessageBoxMargin));
    int textHeight = lineCount * places.lineHeight;
    places.height = std::min(largest, kMessageBoxMargin + textHeight + kMessageBoxMargin +
                                          kButtonHeight + kMessageBoxMargin);
    int buttonLeft = (places.width - kButtonWidth) / 2;
    // Measured from the capped height, so a box cut short keeps its button and the text loses the
    // room.
    int buttonTop = places.height - kMessageBoxMargin - kButtonHeight;
    places.button = {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
    return places;
}
