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

// The carriage return goes only from the end, so CRLF line ends read like plain ones. The result
// points into the caller's text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The number must fill the text: "7x" stops at the x and fails, though value is already 7 by then,
// so use value only on true.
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

bool ParseDemoName(std::string_view word, int& demo) {
    return word.starts_with("Demo") && word.size() == 6 && ParseNumber(word.substr(4), demo) &&
           demo >= 1 && demo <= kDemoCount;
}

// "DemoNN,State" or "DemoNN@frameF,Fail".
bool ParseCommaForm(std::string_view word, Expectation& expectation) {
    std::size_t comma = word.find(',');
    if (comma == std::string_view::npos)
        return false;
    std::string_view name = word.substr(0, comma), state = word.substr(comma + 1);
    if (std::size_t at = name.find("@frame"); at != std::string_view::npos) {
        if (!ParseNumber(name.substr(at + 6), expectation.frame) || expectation.frame < 0)
            return false;
        name = name.substr(0, at);
    }
    if (!ParseDemoName(name, expectation.demo))
        return false;
    if (state == "Fail")
        expectation.state = Expected::Fail;
    else if (state == "Crash" && expectation.frame < 0)
        expectation.state = Expected::Crash;
    else if (state == "Timeout" && expectation.frame < 0)
        expectation.state = Expected::Timeout;
    else
        return false;
    return true;
}

// Up to 1 MB of a file, read to its end: files such as /proc's say their size is 0. `what` names
// the list, `option` the option that gave it and `lines` what its lines are.
bool ReadListFile(const std::filesystem::path& file, const std::string& what,
                  const std::string& option, const char* lines, std::string& text,
                  std::string& error) {
    std::string name = EscapeControls(file.string());
    std::string why;
    std::FILE* in = OpenHostFileForReading(file, &why);
    if (!in) {
        error = "cannot read the list of " + what + " " + name + ": " + why + "; give " + option +
                " a file that can be read";
        return false;
    }
    char block[64 * 1024];
    std::size_t got = 0;
    errno = 0;
    while (text.size() <= kMostListBytes && (got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    int failure = errno;
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        error = "cannot read the list of " + what + " " + name + ": " + std::strerror(failure) +
                "; give " + option + " a file that can be read";
        return false;
    }
    if (text.size() > kMostListBytes) {
        error = "the list of " + what + " " + name + " is more than 1 MB, which no list needs; " +
                "give " + option + " a file of " + lines;
        return false;
    }
    return true;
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
        bool good = words.size() == 1 && ParseCommaForm(words[0], expectation);
        if (!good && words[0].find(',') == std::string_view::npos) {
            good = ParseDemoName(words[0], expectation.demo);
            if (good && words.size() == 3)
                good = words[1] == "frame" && ParseNumber(words[2], expectation.frame) &&
                       expectation.frame >= 0;
            else if (words.size() != 1)
                good = false;
        }
        if (!good) {
            error = "line " + std::to_string(lineNumber) + " is \"" +
                    EscapeControls(std::string(Trim(line))) +
                    "\"; each line is DemoNN,Fail, DemoNN,Crash, DemoNN,Timeout or "
                    "DemoNN@frameF,Fail, or DemoNN or DemoNN frame F (NN 01 to 33), with an "
                    "optional # reason";
            return false;
        }
        list.push_back(std::move(expectation));
    }
    return true;
}

bool ReadExpectations(const std::filesystem::path& file, std::vector<Expectation>& list,
                      std::string& error) {
    std::string text, why;
    if (!ReadListFile(file, "expected failures", "--expect", "DemoNN lines", text, error))
        return false;
    if (!ParseExpectations(text, list, why)) {
        error = EscapeControls(file.string()) + ": " + why;
        return false;
    }
    return true;
}

Outcome Classify(int demo, const std::vector<int>& failedFrames, RunEnd end,
                 const std::vector<Expectation>& list, std::string& reason) {
    // A whole-demo line covers its state's failures; one of the older form, any.
    const Expected state = end == RunEnd::Crashed    ? Expected::Crash
                           : end == RunEnd::TimedOut ? Expected::Timeout
                                                     : Expected::Fail;
    bool listed = false, wholeDemo = false;
    std::vector<int> listedFrames;
    reason.clear();
    for (const Expectation& e : list) {
        if (e.demo != demo)
            continue;
        listed = true;
        if (e.frame < 0 && (e.state == Expected::AnyFailure || e.state == state))
            wholeDemo = true;
        else if (e.frame >= 0)
            listedFrames.push_back(e.frame);
        if (!e.reason.empty() && reason.find(e.reason) == std::string::npos)
            reason += (reason.empty() ? "" : "; ") + e.reason;
    }
    bool runFailed = end != RunEnd::Ran;
    if (!runFailed && failedFrames.empty())
        return listed ? Outcome::UnexpectedPass : Outcome::Ok;
    bool covered =
        wholeDemo ||
        (!runFailed && !failedFrames.empty() && std::ranges::all_of(failedFrames, [&](int f) {
            return std::ranges::find(listedFrames, f) != listedFrames.end();
        }));
    if (covered)
        return Outcome::ExpectedFailure;
    return end == RunEnd::Crashed    ? Outcome::Crash
           : end == RunEnd::TimedOut ? Outcome::Timeout
                                     : Outcome::Failed;
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Ok:
        return "Pass";
    case Outcome::Failed:
        return "Fail";
    case Outcome::Crash:
        return "Crash";
    case Outcome::Timeout:
        return "Timeout";
    case Outcome::Flake:
        return "Flake";
    case Outcome::ExpectedFailure:
        return "ExpectedFail";
    case Outcome::UnexpectedPass:
        return "UnexpectedPass";
    case Outcome::Skip:
        return "Skip";
    case Outcome::NotChecked:
        return "Missing";
    }
    return "Fail";
}

bool IsExpected(Outcome outcome) {
    return outcome != Outcome::Failed && outcome != Outcome::Crash && outcome != Outcome::Timeout &&
           outcome != Outcome::UnexpectedPass;
}

bool ReadNameList(const std::filesystem::path& file, const std::string& option, NameList& list,
                  std::string& error) {
    std::string text;
    if (!ReadListFile(file, option == "--flakes" ? "flakes" : "skips", option,
                      "regular expressions", text, error))
        return false;
    int lineNumber = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        ++lineNumber;
        std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty())
            continue;
        try {
            list.expressions.emplace_back(std::string(line), std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            error = EscapeControls(file.string()) + ": line " + std::to_string(lineNumber) +
                    " is \"" + EscapeControls(std::string(line)) +
                    "\", not a regular expression (" + e.what() + ")";
            return false;
        }
        list.patterns.emplace_back(line);
    }
    return true;
}

int MatchName(const NameList& list, const std::string& name) {
    for (std::size_t i = 0; i < list.expressions.size(); ++i)
        if (std::regex_match(name, list.expressions[i]))
            return static_cast<int>(i);
    return -1;
}
