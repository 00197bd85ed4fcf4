#include "launcher/validate.h"

#include "demos/demo_index.h"
#include "demos/frame_name.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/png_file.h"
#include "platform/safe_file.h"
#include "platform/wide.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The frames of this demo that have a reference in the folder, in order.
std::vector<int> ReferenceFrames(const fs::path& folder, int demo) {
    std::vector<int> frames;
    // Names as FrameFileName gives them: the run's name, a dash, four digits, ".png".
    const std::string prefix = RunName(demo) + "-";
    const std::size_t digits = prefix.size();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() != digits + 8 || name.compare(0, digits, prefix) != 0 ||
            name.compare(digits + 4, 4, ".png") != 0)
            continue;
        int frame = 0;
        auto [end, error] = std::from_chars(name.data() + digits, name.data() + digits + 4, frame);
        if (error == std::errc() && end == name.data() + digits + 4 &&
            name == FrameFileName(demo, frame))
            frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::vector<int> CheckedFrames(int demo) {
    std::vector<int> frames;
    for (int frame : FindDemo(demo)->checkedFrames)
        if (frame >= 0)
            frames.push_back(frame);
    return frames;
}

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 0.95 ? "%.1f%%" : "%.2f%%", value);
    return text;
}

// Empty when the demo's frames match its references; else what is wrong, for its FAIL line.
std::string CheckDemo(int demo, const std::vector<int>& frames, const fs::path& references,
                      const FreshRunOptions& options) {
    std::vector<Picture> rendered;
    std::string error;
    if (!RenderDemoFrames(demo, frames, options, rendered, error))
        return error;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::string where = "frame " + std::to_string(frames[i]) + ": ";
        if (rendered[i].width == 0)
            return where + "never presented";
        Picture reference;
        fs::path file = references / FrameFileName(demo, frames[i]);
        std::string why;
        if (!ReadPngRgb(file, reference.width, reference.height, reference.rgb, &why))
            return where + "cannot read the reference " + EscapeControls(file.string()) + ": " +
                   why;
        Picture frame = ShrinkPicture(rendered[i], kReferenceShrink);
        FrameDifference difference = CompareFrames(frame, reference);
        if (difference.sizesDiffer)
            return where + "the frame is " + std::to_string(rendered[i].width) + "x" +
                   std::to_string(rendered[i].height) + ", its reference was made at " +
                   std::to_string(reference.width * kReferenceShrink) + "x" +
                   std::to_string(reference.height * kReferenceShrink);
        if (!FrameMatches(difference))
            return where + Percent(difference.offPercent) + " of pixels off, max " +
                   std::to_string(difference.maxDifference);
    }
    return "";
}

} // namespace

fs::path DefaultReferenceFolder() {
    fs::path found = FindDataFile("references");
    return found.empty() ? ExecutableFolder() / "references" : found;
}

int RunValidateCommand(const std::vector<int>& demos, const fs::path& references,
                       const FreshRunOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(references, ec)) {
        std::string folder = EscapeControls(references.string());
        std::fprintf(stderr,
                     "quillory: no reference folder %s: make one with --make-references %s on a "
                     "machine whose frames are right, or name one with --references\n",
                     folder.c_str(), folder.c_str());
        return 1;
    }
    int ok = 0, failed = 0;
    std::string unchecked;
    for (int demo : demos) {
        std::vector<int> frames = ReferenceFrames(references, demo);
        if (frames.empty()) {
            std::printf("Demo%02d no reference\n", demo);
            char name[16];
            std::snprintf(name, sizeof name, "%sDemo%02d", unchecked.empty() ? "" : ", ", demo);
            unchecked += name;
        } else {
            std::string fault = CheckDemo(demo, frames, references, options);
            if (fault.empty()) {
                std::printf("Demo%02d ok\n", demo);
                ++ok;
            } else {
                std::printf("Demo%02d FAIL %s\n", demo, fault.c_str());
                ++failed;
            }
        }
        std::fflush(stdout);
    }
    std::printf("%d ok, %d failed", ok, failed);
    if (!unchecked.empty())
        std::printf(", not checked (no reference): %s", unchecked.c_str());
    std::printf("\n");
    if (ok + failed == 0) {
        std::fprintf(stderr, "quillory: no demo could be checked: %s has no reference for them\n",
                     EscapeControls(references.string()).c_str());
        return 1;
    }
    return failed ? 1 : 0;
}

int RunMakeReferencesCommand(const std::vector<int>& demos, const fs::path& folder,
                             const FreshRunOptions& options) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (std::error_code ignored; !fs::is_directory(folder, ignored)) {
        std::fprintf(stderr, "quillory: cannot make the reference folder %s%s\n",
                     EscapeControls(folder.string()).c_str(),
                     ec ? (": " + ec.message()).c_str() : "");
        return 1;
    }
    if (std::string why; !CanWriteInFolder(folder, why)) {
        std::fprintf(stderr, "quillory: cannot write to the reference folder %s: %s\n",
                     EscapeControls(folder.string()).c_str(), why.c_str());
        return 1;
    }
    for (int demo : demos) {
        std::vector<int> frames = CheckedFrames(demo);
        std::vector<Picture> rendered;
        std::string error;
        if (!RenderDemoFrames(demo, frames, options, rendered, error)) {
            std::fprintf(stderr, "quillory: Demo%02d: %s\n", demo, error.c_str());
            return 1;
        }
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (rendered[i].width == 0) {
                std::fprintf(stderr,
                             "quillory: Demo%02d never presented frame %d; its kept frames are "
                             "its record's checkedFrames\n",
                             demo, frames[i]);
                return 1;
            }
        for (int old : ReferenceFrames(folder, demo))
            fs::remove(folder / FrameFileName(demo, old), ec);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            Picture small = ShrinkPicture(rendered[i], kReferenceShrink);
            if (!WritePng(folder / FrameFileName(demo, frames[i]), small.width, small.height, 3,
                          small.rgb.data(), small.width * 3, error)) {
                std::fprintf(stderr, "quillory: %s\n", error.c_str());
                return 1;
            }
        }
        std::printf("Demo%02d: %zu reference frame%s\n", demo, frames.size(),
                    frames.size() == 1 ? "" : "s");
        std::fflush(stdout);
    }
    return 0;
}
