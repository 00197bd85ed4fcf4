// The graphics module's entry: the program hands it the command line when it needs a window, a
// context, a picture or a font (launcher/graphics_module.h).
#include "launcher/graphics_module.h"

extern "C" int QuilloryGraphicsMain(int argc, char** argv) {
    return QuilloryMain(argc, argv);
}
