#include "launcher/command_line.h"
#include "launcher/graphics_module.h"

int main(int argc, char** argv) {
    return RunCommandLine(argc, argv, RunInGraphicsModule);
}
