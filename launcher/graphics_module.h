// The graphics module: the launcher, the demos, the window back ends, EGL and GL, the picture
// codecs and the fonts, in a shared module beside the program (../lib/quillory from its folder).
// The program loads it when its command line first needs a window, a context, a picture or a
// font; the commands that need none of these (--help, --version, --list, --tag, --scan) start
// without loading any of those libraries.
#pragma once

#include "launcher/command_line.h"

#include <filesystem>

// The module's one entry: the whole command line, run in the module (QuilloryMain).
extern "C" int QuilloryGraphicsMain(int argc, char** argv);

// Where the program looks for the module: ../lib/quillory/quillory-graphics.so from its folder,
// in the build folder as where it is installed.
std::filesystem::path GraphicsModulePath();

// A GraphicalRun: loads the module and runs the command line in it. Status 1 with a message when
// the module or a library it needs cannot be loaded.
int RunInGraphicsModule(int argc, char** argv, const CommandLine& line);
