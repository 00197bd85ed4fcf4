// The program as it was before it kept freed memory: glibc's default thresholds. The yardstick
// for what keeping memory saves; its fresh runs (--gallery, --validate) are copies of itself.
#include "launcher/command_line.h"

int main(int argc, char** argv) {
    return QuilloryMain(argc, argv);
}
