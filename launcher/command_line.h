// The program's command line: runs the launcher as the handset would, or one of the desktop
// extensions (demo selection, off-screen rendering, capture, tag and folder reports).
#pragma once

int QuilloryMain(int argc, char** argv);
