// A demo's floor as a process: the demo's own prepare, set-up and frames, each frame presented
// and finished, in a bare loop on the launcher dialog's window, off screen, with freed memory
// kept as the program keeps it. No runner, capture or report; the pause after a frame only moves
// the virtual clock, which the demo's animation reads, so that the GL calls are the run's own.
//   quillory_bare_loop N
#include "demos/demo_index.h"
#include "launcher/launcher_dlg.h"
#include "platform/memory.h"
#include "platform/system.h"
#include "render/egl_context.h"

#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const Demo* g_demo = nullptr;
bool g_drawn = false;

void BareLoop(const Demo& demo, HWND window) {
    if (demo.prepare)
        demo.prepare();
    if (InitEGL(window) && (!demo.setUp || demo.setUp(window))) {
        for (int frame = 0; frame < demo.frames; ++frame) {
            demo.frame(frame);
            SwapEGL();
            glFinish();
            if (demo.pacing == Pacing::Pause30)
                Sleep(30);
        }
        g_drawn = true;
        if (demo.afterRun)
            demo.afterRun();
    }
    if (demo.release)
        demo.release();
}

class BareDialog : public CLauncherDlg {
  public:
    BOOL OnInitDialog() override {
        CLauncherDlg::OnInitDialog();
        BareLoop(*g_demo, GetSafeHwnd());
        OnOK();
        return TRUE;
    }
};

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    g_demo = argc == 2 ? FindDemo(std::atoi(argv[1])) : nullptr;
    if (!g_demo) {
        std::fprintf(stderr, "usage: quillory_bare_loop DEMO-NUMBER\n");
        return 2;
    }
    std::string error;
    if (!StartWindowSystem(true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    UseVirtualClock(true);
    {
        BareDialog dialog;
        dialog.DoModal();
    }
    StopWindowSystem();
    return g_drawn ? 0 : 1;
}
