// Writes the launcher's icon as a PNG for the desktop's menus, from the drawing the window's icon
// is made with:
//   quillory_icon_writer SIZE FILE.png
#include "launcher/resources.h"
#include "platform/png_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "quillory: usage: quillory_icon_writer SIZE FILE.png, SIZE from 16 to "
                             "1024\n");
        return 2;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(size) * size * 3);
    DrawFountainIcon(rgb.data(), size, 24);
    std::string error;
    if (!WritePng(argv[2], size, size, 3, rgb.data(), size * 3, error)) {
        std::fprintf(stderr, "quillory: %s; give the icon a folder that can be written\n",
                     error.c_str());
        return 1;
    }
    return 0;
}
