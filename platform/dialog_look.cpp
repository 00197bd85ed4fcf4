/*
 * Works out rectangles and positions from sizes handed in, and paints nothing. PlacePreview fits
 * the picture into its column, and PreviewPixel then maps a point of that rectangle back to the
 * source picture.
 */
#include "platform/dialog_look.h"

#include <algorithm>

namespace {
// The text's lines the column keeps below the picture, and the gap above them.
constexpr int kPreviewTextLines = 6, kPreviewGap = 8;
// The most a preview picture is enlarged on a large screen.
constexpr int kLargestPreviewScale = 3;
} // namespace

bool FocusRingPlace(const RECT& control, RECT& ring) {
    // Each side moves in by 4 pixels. A control 12 wide leaves a ring 4 wide, the smallest
    // accepted, just enough for two edges of 2.
    ring = {control.left + kButtonInset + 2, control.top + kButtonInset + 2,
            control.right - kButtonInset - 2, control.bottom - kButtonInset - 2};
    return ring.right - ring.left >= 4 && ring.bottom - ring.top >= 4;
}

HintPlaces PlaceHint(int windowWidth, int windowHeight, int fontHeight) {
    int height = fontHeight + 10;
    HintPlaces places;
    // With a font height of 16 the strip is 26 high: in a window 320 high it spans 294 to 320, and
    // the text starts at 299. A window lower than the strip gets it from 0, running past the foot.
    places.strip = {0, std::max(0, windowHeight - height), std::max(1, windowWidth),
                    std::max(0, windowHeight - height) + height};
    places.textX = 8;
    places.textTop = places.strip.top + (height - fontHeight) / 2;
    return places;
}

bool PlacePreview(const HWND__& window, int lineHeight, PreviewPlaces& places) {
    places = PreviewPlaces{};
    if (!PreviewPlace(window, places.column))
        return false;
    const RECT& column = places.column;
    int width = column.right - column.left, height = column.bottom - column.top;
    places.textTop = column.top;
    places.picture = {column.left, column.top, column.left, column.top};
    // A buffer whose size disagrees with its dimensions is treated as no picture, since
    // PreviewPixel indexes it without a check.
    if (window.previewWidth <= 0 || window.previewHeight <= 0 ||
        window.previewRgb.size() !=
            static_cast<std::size_t>(window.previewWidth) * window.previewHeight * 3)
        return true;
    // Kept at 1 or more, so a short column cannot make the scale zero or negative.
    int roomHeight = std::max(1, height - kPreviewTextLines * lineHeight - kPreviewGap);
    // In a column of 200 x 300 with lines of 16, the room is 300 - 96 - 8 = 196. A 100 x 80
    // picture could grow 2 times across and 2.45 down, so it is shown at 200 x 160.
    double scale = std::min({static_cast<double>(width) / window.previewWidth,
                             static_cast<double>(roomHeight) / window.previewHeight,
                             static_cast<double>(kLargestPreviewScale)});
    places.picture.right = column.left + static_cast<int>(window.previewWidth * scale);
    places.picture.bottom = column.top + static_cast<int>(window.previewHeight * scale);
    places.textTop = places.picture.bottom + kPreviewGap;
    return true;
}

const std::uint8_t* PreviewPixel(const HWND__& window, const RECT& picture, int x, int y) {
    int width = picture.right - picture.left, height = picture.bottom - picture.top;
    // The point must lie inside the picture, which must not be empty. For 40 rows shown 120 high,
    // the last offset 119 gives 119 x 40 / 120 = 39, the last source row.
    int row = (y - picture.top) * window.previewHeight / height;
    int column = (x - picture.left) * window.previewWidth / width;
    return &window.previewRgb[(static_cast<std::size_t>(row) * window.previewWidth +
                               static_cast<std::size_t>(column)) *
                              3];
}
