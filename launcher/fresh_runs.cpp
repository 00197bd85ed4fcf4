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

constexpr std::uintmax_t kMostReportBytes = 64u << 20;

std::string FrameList(const std::vector<int>& frames) {
    std::string list;
    for (int frame : frames) {
        if (!list.empty())
            list += ',';
        list += std::to_string(frame);
    }
    return list;
}

} // namespace

FreshRun::FreshRun(int demo, const std::vector<int>& frames, const FreshRunOptions& options)
    : m_demo(demo), m_frames(frames), m_folder(std::make_unique<TempFolder>()) {
    if (m_folder->path().empty()) {
        m_error = m_folder->error();
        m_ended = true;
        return;
    }
    std::filesystem::path self = ThisProgramFile(m_error);
    if (self.empty()) {
        m_ended = true;
        return;
    }
    // Its standard output is discarded and its standard error shared.
    std::vector<std::string> command = {self.string(),      "--no-sleep",
                                        "--demo",           std::to_string(demo),
                                        "--capture",        m_folder->path().string(),
                                        "--capture-frames", FrameList(frames)};
    if (options.timed)
        command.insert(command.end(), {"--report", (m_folder->path() / "run.json").string()});
    else if (!frames.empty())
        // Nothing after the last frame asked for is needed.
        command.insert(
            command.end(),
            {"--frames", std::to_string(*std::max_element(frames.begin(), frames.end()) + 1)});
    if (options.headless)
        command.push_back("--headless");
    command.insert(command.end(), options.forwarded.begin(), options.forwarded.end());
    m_child = std::make_unique<Process>(command, ProcessOptions{.output = "/dev/null"});
}

FreshRun::~FreshRun() = default;

bool FreshRun::Ended() {
    if (m_ended)
        return true;
    std::optional<ProcessEnd> end = m_child->Wait(0);
    if (!end)
        return false;
    m_ended = true;
    if (!m_child->error().empty())
        m_error = m_child->error();
    else if (end->signal != 0)
        m_error = "the child process ended by signal " + std::to_string(end->signal);
    else if (end->status != 0)
        m_error = "the demo's run ended with status " + std::to_string(end->status);
    return true;
}

void FreshRun::Wait() {
    if (!m_ended)
        m_child->Wait();
    Ended();
}

bool FreshRun::Collect(std::vector<Picture>& pictures, std::string& report, std::string& error) {
    Wait();
    pictures.assign(m_frames.size(), Picture{});
    report.clear();
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        Picture& picture = pictures[i];
        if (!ReadPngRgb(m_folder->path() / FrameFileName(m_demo, m_frames[i]), picture.width,
                        picture.height, picture.rgb))
            picture = Picture{};
    }
    std::filesystem::path file = m_folder->path() / "run.json";
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size <= kMostReportBytes)
        if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
            report.resize(size);
            report.resize(std::fread(report.data(), 1, report.size(), in));
            std::fclose(in);
        }
    return true;
}

bool RenderDemoFrames(int demo, const std::vector<int>& frames, const FreshRunOptions& options,
                      std::vector<Picture>& pictures, std::string& error) {
    FreshRun run(demo, frames, options);
    std::string report;
    return run.Collect(pictures, report, error);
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
