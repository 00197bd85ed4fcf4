// Runs the program's command line inside the test process, for tests that watch its calls.
#pragma once

#include "launcher/command_line.h"

#include <string>
#include <vector>

namespace test {

inline int RunMain(std::vector<std::string> args) {
    args.insert(args.begin(), "quillory");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return QuilloryMain(static_cast<int>(args.size()), argv.data());
}

} // namespace test
