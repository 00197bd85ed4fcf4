#include "launcher/fresh_runs.h"

#include "demos/frame_name.h"

#include "platform/png_file.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/wide.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs this same program with these arguments, its standard output discarded and its standard
// error shared, and waits for it. Its exit status, or -1 with the reason in `error`.
int RunProgramAgain(const std::vector<std::string>& args, std::string& error) {
    std::filesystem::path self = ThisProgramFile(error);
    if (self.empty())
        return -1;
    std::vector<std::string> command{self.string()};
    command.insert(command.end(), args.begin(), args.end());
    Process child(command, {.output = "/dev/null"});
    ProcessEnd end = child.Wait();
    if (!child.error().empty()) {
        error = child.error();
        return -1;
    }
    if (end.signal != 0) {
        error = "the child process ended by signal " + std::to_string(end.signal);
        return -1;
    }
    return end.status;
}

} // namespace

bool RenderDemoFrames(int demo, const std::vector<int>& frames, const FreshRunOptions& options,
                      std::vector<Picture>& pictures, std::string& error) {
    pictures.assign(frames.size(), Picture{});
    TempFolder folder;
    if (folder.path().empty()) {
        error = folder.error();
        return false;
    }
    std::string list;
    int last = 0;
    for (int frame : frames) {
        last = std::max(last, frame);
        if (!list.empty())
            list += ',';
        list += std::to_string(frame);
    }
    std::vector<std::string> args = {"--no-sleep",
                                     "--demo",
                                     std::to_string(demo),
                                     "--capture",
                                     folder.path().string(),
                                     "--capture-frames",
                                     list,
                                     "--frames",
                                     std::to_string(last + 1)};
    if (options.headless)
        args.push_back("--headless");
    args.insert(args.end(), options.forwarded.begin(), options.forwarded.end());
    int status = RunProgramAgain(args, error);
    if (status < 0)
        return false;
    if (status != 0) {
        error = "the demo's run ended with status " + std::to_string(status);
        return false;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Picture& picture = pictures[i];
        if (!ReadPngRgb(folder.path() / FrameFileName(demo, frames[i]), picture.width,
                        picture.height, picture.rgb))
            picture = Picture{};
    }
    return true;
}

bool CheckFreshRunFolder(std::string& error) {
    TempFolder folder;
    if (folder.path().empty()) {
        error = folder.error();
        return false;
    }
    std::string why;
    if (CanWriteInFolder(folder.path(), why))
        return true;
    error = "cannot write to the temporary folder " +
            EscapeControls(folder.path().parent_path().string()) + ": " + why +
            "; set TMPDIR to a folder with room to write";
    return false;
}
