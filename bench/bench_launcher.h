// For the benchmarks that time demos: the benchmarks run from inside a launcher dialog, as a
// demo runs from the launcher, on its window, off screen and with the virtual clock.
#pragma once

#include "launcher/launcher_dlg.h"
#include "launcher/launcher_options.h"
#include "platform/system.h"

#include <cstdio>
#include <functional>
#include <string>

namespace bench {

// The launcher's window, for the demos and for InitEGL; set once the dialog is up.
inline HWND g_window = nullptr;

class BenchDialog : public CLauncherDlg {
  public:
    explicit BenchDialog(std::function<void()> cases) : cases_(std::move(cases)) {}
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        g_window = GetSafeHwnd();
        cases_();
        OnOK();
        return TRUE;
    }

  private:
    std::function<void()> cases_;
};

// Runs the cases inside the dialog; 1 when the window system would not start, else 0.
inline int RunInLauncher(std::function<void()> cases) {
    std::string error;
    if (!StartWindowSystem(true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    UseVirtualClock(true);
    BenchDialog dialog(std::move(cases));
    dialog.DoModal();
    StopWindowSystem();
    return 0;
}

} // namespace bench
