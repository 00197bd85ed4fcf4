// --gallery FILE.png: one contact sheet of the demos, a small picture of a telling frame of each,
// labelled with its number and description, in rows read left to right.
#pragma once

#include "launcher/fresh_runs.h"

#include <filesystem>
#include <vector>

// Where things sit on the sheet, for frames of this size.
struct GalleryLayout {
    int shrink = 1; // a thumbnail is the frame made this much smaller each way
    int thumbWidth = 0, thumbHeight = 0;
    int columns = 0;
    int cellWidth = 0, cellHeight = 0; // thumbnail and label, spacing included
    int margin = 0;
    int width = 0, height = 0; // the whole sheet
};
GalleryLayout LayoutGallery(int frameWidth, int frameHeight, int count);
// The top-left pixel of the index-th thumbnail.
void GalleryThumbOrigin(const GalleryLayout& layout, int index, int& x, int& y);

// Renders each demo in a fresh run off screen with the virtual clock, `jobs` at once, and writes
// the sheet. Status 0; 1 with a message when a demo could not be rendered (its cell then says so,
// and the sheet is still written) or the file cannot be written.
int RunGalleryCommand(const std::filesystem::path& file, const std::vector<int>& demos,
                      const FreshRunOptions& options, int jobs);
