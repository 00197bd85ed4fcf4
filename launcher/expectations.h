// Known failures of a driver (--expect FILE): which demos, or which of their frames, are expected
// to fail there, and what a validation run's result is once they are taken into account.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One line of the list: "DemoNN" or "DemoNN frame F", with an optional "# reason".
struct Expectation {
    int demo = 0;
    int frame = -1; // -1: any failure of the demo
    std::string reason;
};

// False with the reason, naming the line, when a line is neither form.
bool ParseExpectations(std::string_view text, std::vector<Expectation>& list, std::string& error);
// The file read to its end (at most 1 MB) and parsed; false with a message that names the file
// and says why.
bool ReadExpectations(const std::filesystem::path& file, std::vector<Expectation>& list,
                      std::string& error);

enum class Outcome {
    Ok,              // matches its references and is not listed
    Failed,          // a failure the list does not name: a new one
    ExpectedFailure, // fails as the list says
    UnexpectedPass,  // listed as failing, and passes
    NotChecked,      // no reference: counted nowhere
};

// How a checked demo's result reads against the list. `failedFrames`: the frames off their
// references; `runFailed`: a failure that is no frame's (the run broke, a frame was never
// drawn), which only a whole-demo line covers. `reason` gets the list's reasons for the demo.
Outcome Classify(int demo, const std::vector<int>& failedFrames, bool runFailed,
                 const std::vector<Expectation>& list, std::string& reason);
