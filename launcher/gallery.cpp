#include "launcher/gallery.h"

#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "platform/png_file.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

// The picture generators' stroke font: the same labels on every machine, no font files needed.
#include "tools/stroke_font.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMaxThumbWidth = 200;
constexpr int kMaxColumns = 6;
constexpr int kMargin = 14;
// Must hold the whole label: it starts 8 pixels below the thumbnail, and three text lines at a
// pitch of 12 with height 7 end at 8 + 24 + 7 = 39, which leaves 11 pixels before the next row.
// Raising kMaxLines or kLinePitch eats into that gap.
constexpr int kLabelHeight = 50;
constexpr float kNumberHeight = 11;
constexpr float kTextHeight = 7;
constexpr float kLinePitch = 12;
constexpr int kMaxLines = 3;

const gen::Rgb kBackground = gen::Hex(0x1d1f24);
const gen::Rgb kFrameLine = gen::Hex(0x4a4e58);
const gen::Rgb kNumberInk = gen::Hex(0xf2c14e);
const gen::Rgb kTextInk = gen::Hex(0xd8dbe2);
const gen::Rgb kMissingInk = gen::Hex(0xe06050);

// Upper case, and only what the stroke font draws (a character it lacks would leave a hole).
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // The cast to unsigned char matters because toupper is undefined for negative values,
        // which bytes above 127 give where char is signed.
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        // A space passes without asking for strokes, since Wrap breaks lines at spaces.
        if (c == ' ' || !gen::GlyphStrokes(c).empty())
            out += c;
    }
    return out;
}

// Greedy word wrap into lines no wider than `width`; the last line takes the rest, cut short.
std::vector<std::string> Wrap(const std::string& text, float width, const gen::TextStyle& style) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::string longer = line.empty() ? word : line + " " + word;
        // The test for an empty line lets a single word wider than the limit stand on a line by
        // itself; without it an empty line would be pushed first.
        if (!line.empty() && gen::TextWidth(longer, style) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    if (static_cast<int>(lines.size()) > kMaxLines) {
        // Lines past the third are dropped. The third then loses characters from its end until it
        // fits with the dots, so the dots appear even if that line was short.
        lines.resize(kMaxLines);
        std::string& last = lines.back();
        while (!last.empty() && gen::TextWidth(last + "...", style) > width)
            last.pop_back();
        last += "...";
    }
    return lines;
}

// DrawText is given the middle of the text, so half the measured width and half the height are
// added to the wanted top-left corner.
void DrawLeft(gen::Canvas& canvas, const std::string& text, float left, float top,
              const gen::TextStyle& style, gen::Rgb ink) {
    gen::DrawText(canvas, text, left + gen::TextWidth(text, style) / 2, top + style.height / 2,
                  style, ink);
}

void DrawLabel(gen::Canvas& canvas, const GalleryLayout& layout, int x, int y, const Demo& demo,
               bool rendered) {
    gen::TextStyle number{kNumberHeight, 0.9f, 0, -1};
    gen::TextStyle text{kTextHeight, 0.6f, 0, -1};
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", demo.number);
    float top = static_cast<float>(y + layout.thumbHeight + 8);
    DrawLeft(canvas, digits, static_cast<float>(x), top, number, kNumberInk);
    // The description starts 8 pixels right of the number and must end at the thumbnail's right
    // edge, so a wider number leaves less room for each line.
    float left = static_cast<float>(x) + gen::TextWidth(digits, number) + 8;
    float width = static_cast<float>(x + layout.thumbWidth) - left;
    std::string description = rendered ? Printable(demo.description) : "NOT RENDERED";
    std::vector<std::string> lines = Wrap(description, width, text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        DrawLeft(canvas, lines[i], left, top + static_cast<float>(i) * kLinePitch, text,
                 rendered ? kTextInk : kMissingInk);
}

// Draws a one-pixel frame just outside the given rectangle, so the picture copied in later does
// not cover it. The horizontal loop runs from -1 to width to include the corners. The rectangle
// needs at least one free pixel on every side, which the margin gives.
void Outline(gen::Canvas& canvas, int x, int y, int width, int height) {
    for (int i = -1; i <= width; ++i) {
        canvas.At(x + i, y - 1) = kFrameLine;
        canvas.At(x + i, y + height) = kFrameLine;
    }
    for (int j = 0; j < height; ++j) {
        canvas.At(x - 1, y + j) = kFrameLine;
        canvas.At(x + width, y + j) = kFrameLine;
    }
}

} // namespace

GalleryLayout LayoutGallery(int frameWidth, int frameHeight, int count) {
    GalleryLayout layout;
    // Rounds up, so a thumbnail never exceeds the maximum width: a frame 240 wide gives (240 +
    // 199) / 200 = 2 and a thumbnail of 120, while one 200 wide stays at 1.
    layout.shrink = std::max(1, (frameWidth + kMaxThumbWidth - 1) / kMaxThumbWidth);
    layout.thumbWidth = frameWidth / layout.shrink;
    layout.thumbHeight = frameHeight / layout.shrink;
    layout.columns = std::clamp(count, 1, kMaxColumns);
    layout.margin = kMargin;
    layout.cellWidth = layout.thumbWidth + kMargin;
    layout.cellHeight = layout.thumbHeight + kLabelHeight;
    // Rounds up for a partly filled last row, and keeps one row when the count is zero. Eight
    // demos of 240 by 320 take 6 columns and 2 rows, so the sheet is 14 + 6 * 134 = 818 wide and
    // 14 + 2 * 210 = 434 high.
    int rows = std::max(1, (count + layout.columns - 1) / layout.columns);
    layout.width = kMargin + layout.columns * layout.cellWidth;
    layout.height = kMargin + rows * layout.cellHeight;
    return layout;
}

// Cells fill row by row. With 6 columns and cells of 134 by 210, index 7 is column 1 of row 1, at
// x = 14 + 134 = 148 and y = 14 + 210 = 224.
void GalleryThumbOrigin(const GalleryLayout& layout, int index, int& x, int& y) {
    x = layout.margin + (index % layout.columns) * layout.cellWidth;
    y = layout.margin + (index / layout.columns) * layout.cellHeight;
}

int RunGalleryCommand(const std::filesystem::path& file, const std::vector<int>& demos,
                      const FreshRunOptions& options, int jobs) {
    if (std::string why; !CanWriteFile(file, why)) {
        std::fprintf(stderr, "quillory: cannot write the gallery %s: %s\n",
                     EscapeControls(file.string()).c_str(), why.c_str());
        return 1;
    }
    // Each frame is made its thumbnail as it comes: the sheet needs no more, and a large
    // screen's frames would take hundreds of megabytes together.
    std::vector<Picture> thumbs(demos.size());
    int frameWidth = 0, frameHeight = 0;
    const int count = static_cast<int>(demos.size());
    int status = 0;
    // Rendering takes a while: a person at a terminal sees one line of progress, which a script
    // reading the output never gets.
    const bool progress = isatty(STDERR_FILENO) == 1;
    RunPool pool(options, std::min<std::size_t>(std::max(1, jobs), demos.size()));
    for (std::size_t i = 0; i < demos.size(); ++i)
        pool.Add(i, demos[i], {FindDemo(demos[i])->galleryFrame});
    for (std::size_t finished = 0; pool.Pending();) {
        pool.StartRuns();
        if (progress) {
            std::string drawing;
            for (int demo : pool.RunningDemos())
                drawing += " " + DemoName(demo);
            std::fprintf(stderr, "\r\x1b[Kquillory: rendering the gallery: %zu of %zu done%s%s ",
                         finished, demos.size(), drawing.empty() ? "" : ", drawing",
                         drawing.c_str());
        }
        std::size_t i = 0;
        double seconds = 0;
        FreshRun run;
        if (!pool.Next(1.0, i, seconds, run))
            continue;
        ++finished;
        if (run.endsAll) {
            std::fprintf(stderr, "%s%s\n", progress ? "\n" : "", run.error.c_str());
            return 1;
        }
        if (!run.ran || run.frames[0].width == 0) {
            std::fprintf(stderr, "%squillory: the gallery has no picture of %s: %s\n",
                         progress ? "\n" : "", DemoName(demos[i]).c_str(),
                         run.ran ? ("its frame was " + run.missing[0]).c_str() : run.error.c_str());
            status = 1;
            continue;
        }
        const Picture& picture = run.frames[0];
        // The first frame sets the size; a frame of another is no thumbnail of this sheet.
        if (frameWidth == 0) {
            frameWidth = picture.width;
            frameHeight = picture.height;
        }
        if (picture.width == frameWidth && picture.height == frameHeight)
            thumbs[i] =
                ShrinkPicture(picture, LayoutGallery(frameWidth, frameHeight, count).shrink);
    }
    if (progress)
        std::fprintf(stderr, "\r\x1b[Kquillory: rendered the gallery's %zu demos; writing %s\n",
                     demos.size(), EscapeControls(file.string()).c_str());
    if (frameWidth == 0) {
        std::fprintf(stderr, "quillory: no demo could be rendered for the gallery\n");
        return 1;
    }

    GalleryLayout layout = LayoutGallery(frameWidth, frameHeight, count);
    gen::Canvas canvas = gen::MakeCanvas(layout.width, layout.height, kBackground);
    for (std::size_t i = 0; i < demos.size(); ++i) {
        int x = 0, y = 0;
        GalleryThumbOrigin(layout, static_cast<int>(i), x, y);
        Outline(canvas, x, y, layout.thumbWidth, layout.thumbHeight);
        DrawLabel(canvas, layout, x, y, *FindDemo(demos[i]), thumbs[i].width > 0);
    }
    std::vector<std::uint8_t> sheet = gen::ToRgb8(canvas);
    // The thumbnails go in as bytes, untouched by the canvas's float colours.
    for (std::size_t i = 0; i < demos.size(); ++i) {
        const Picture& thumb = thumbs[i];
        if (thumb.width == 0)
            continue;
        int x = 0, y = 0;
        GalleryThumbOrigin(layout, static_cast<int>(i), x, y);
        for (int row = 0; row < thumb.height; ++row)
            std::copy_n(&thumb.rgb[static_cast<std::size_t>(row) * thumb.width * 3],
                        thumb.width * 3,
                        &sheet[(static_cast<std::size_t>(y + row) * layout.width + x) * 3]);
    }
    std::string error;
    if (!WritePng(file, layout.width, layout.height, 3, sheet.data(), layout.width * 3, error)) {
        std::fprintf(stderr, "quillory: %s\n", error.c_str());
        return 1;
    }
    return status;
}
