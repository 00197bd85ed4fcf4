// Known failures of a driver (--expect FILE, as many as given, layered: all drivers, one driver,
// one device): which demos, or which of their frames, are expected to fail there and how, and
// what a validation run's result is once they are taken into account; and the lists of flaky
// and skipped demos (--flakes, --skips), regular expressions over the demos' names.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// How a listed demo is expected to end. A line of the older form ("DemoNN", "DemoNN frame F")
// expects any failure.
enum class Expected { AnyFailure, Fail, Crash, Timeout };

// One line of the list: "DemoNN,Fail", "DemoNN,Crash", "DemoNN,Timeout" or "DemoNN@frameF,Fail",
// as CI keeps lists of known failures, or the older "DemoNN" and "DemoNN frame F"; each with an
// optional "# reason".
struct Expectation {
    int demo = 0;
    int frame = -1; // -1: the whole demo
    Expected state = Expected::AnyFailure;
    std::string reason;
};

// False with the reason, naming the line, when a line is neither form.
bool ParseExpectations(std::string_view text, std::vector<Expectation>& list, std::string& error);
// The file read to its end (at most 1 MB) and parsed; false with a message that names the file
// and says why.
bool ReadExpectations(const std::filesystem::path& file, std::vector<Expectation>& list,
                      std::string& error);

// A demo's result, with the names CI runners give them (OutcomeName).
enum class Outcome {
    Ok,              // Pass: matches its references and is not listed
    Failed,          // Fail: a failure the list does not name: a new one
    Crash,           // the run's process died, by a signal or a status
    Timeout,         // the run did not answer within its limit
    Flake,           // failed, then passed when run again, or is on the list of flakes
    ExpectedFailure, // ExpectedFail: fails as the list says
    UnexpectedPass,  // listed as failing, and passes
    Skip,            // on the list of skips: not run
    NotChecked,      // Missing: no reference
};
const char* OutcomeName(Outcome outcome);
// Whether the run's result is as expected: what a CI job passes on.
bool IsExpected(Outcome outcome);

// How a demo's run ended, before its frames are looked at.
enum class RunEnd { Ran, Failed, Crashed, TimedOut };

// How a checked demo's result reads against the list. `failedFrames`: the frames off their
// references; `end`: how the run ended, a failure that is no frame's being covered only by a
// whole-demo line (of that state, or of the older form). `reason` gets the list's reasons for
// the demo. Returns Ok, Failed, Crash, Timeout, ExpectedFailure or UnexpectedPass.
Outcome Classify(int demo, const std::vector<int>& failedFrames, RunEnd end,
                 const std::vector<Expectation>& list, std::string& reason);

// A list of regular expressions (ECMAScript), one a line, '#' starting a comment: the flakes or
// the skips. A demo's name ("Demo07") that one of them matches whole is on the list.
struct NameList {
    std::vector<std::string> patterns;
    std::vector<std::regex> expressions;
};
// `option` is --flakes or --skips. False with a message naming the file and line when a line is
// no regular expression.
bool ReadNameList(const std::filesystem::path& file, const std::string& option, NameList& list,
                  std::string& error);
// The index of the first pattern that matches, or -1.
int MatchName(const NameList& list, const std::string& name);
