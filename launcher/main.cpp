#include "launcher/command_line.h"
#include "launcher/graphics_module.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    // Before the graphics module, and with it the GL driver, is loaded.
    KeepFreedMemoryForReuse();
    return RunCommandLine(argc, argv, RunInGraphicsModule);
}
