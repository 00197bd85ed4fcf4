#include "launcher/expectations.h"

#include "demos/demo_index.h"
#include "platform/files.h"
#include "platform/wide.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kMostListBytes = 1u << 20;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool ParseNumber(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = Trim(text)).empty()) {
        std::size_t end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return words;
}

} // namespace

bool ParseExpectations(std::string_view text, std::vector<Expectation>& list, std::string& error) {
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        Expectation expectation;
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            expectation.reason = Trim(line.substr(hash + 1));
            line = line.substr(0, hash);
        }
        std::vector<std::string_view> words = Words(line);
        if (words.empty())
            continue;
        bool good = words[0].starts_with("Demo") && words[0].size() == 6 &&
                    ParseNumber(words[0].substr(4), expectation.demo) && expectation.demo >= 1 &&
                    expectation.demo <= kDemoCount;
        if (good && words.size() == 3)
            good = words[1] == "frame" && ParseNumber(words[2], expectation.frame) &&
                   expectation.frame >= 0;
        else if (words.size() != 1)
            good = false;
        if (!good) {
            error = "line " + std::to_string(lineNumber) + " is \"" +
                    EscapeControls(std::string(Trim(line))) +
                    "\"; each line is DemoNN or DemoNN frame F (NN 01 to 33), with an optional "
                    "# reason";
            return false;
        }
        list.push_back(std::move(expectation));
    }
    return true;
}

bool ReadExpectations(const std::filesystem::path& file, std::vector<Expectation>& list,
                      std::string& error) {
    std::string name = EscapeControls(file.string());
    std::string why;
    std::FILE* in = OpenHostFileForReading(file, &why);
    if (!in) {
        error = "cannot read the list of expected failures " + name + ": " + why +
                "; give --expect a file that can be read";
        return false;
    }
    // Read to the end rather than to the size the file claims: files such as /proc's say 0.
    std::string text;
    char block[64 * 1024];
    std::size_t got = 0;
    errno = 0;
    while (text.size() <= kMostListBytes && (got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    int failure = errno;
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        error = "cannot read the list of expected failures " + name + ": " +
                std::strerror(failure) + "; give --expect a file that can be read";
        return false;
    }
    if (text.size() > kMostListBytes) {
        error = "the list of expected failures " + name +
                " is more than 1 MB, which no list needs; give --expect a file of DemoNN lines";
        return false;
    }
    if (!ParseExpectations(text, list, why)) {
        error = name + ": " + why;
        return false;
    }
    return true;
}

Outcome Classify(int demo, const std::vector<int>& failedFrames, bool runFailed,
                 const std::vector<Expectation>& list, std::string& reason) {
    bool wholeDemo = false;
    std::vector<int> listedFrames;
    reason.clear();
    for (const Expectation& e : list) {
        if (e.demo != demo)
            continue;
        if (e.frame < 0)
            wholeDemo = true;
        else
            listedFrames.push_back(e.frame);
        if (!e.reason.empty() && reason.find(e.reason) == std::string::npos)
            reason += (reason.empty() ? "" : "; ") + e.reason;
    }
    bool listed = wholeDemo || !listedFrames.empty();
    bool failed = runFailed || !failedFrames.empty();
    if (!failed)
        return listed ? Outcome::UnexpectedPass : Outcome::Ok;
    bool covered = wholeDemo || (!runFailed && std::ranges::all_of(failedFrames, [&](int f) {
                       return std::ranges::find(listedFrames, f) != listedFrames.end();
                   }));
    return covered ? Outcome::ExpectedFailure : Outcome::Failed;
}
