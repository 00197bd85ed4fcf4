#include "launcher/command_line.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    return QuilloryMain(argc, argv);
}
