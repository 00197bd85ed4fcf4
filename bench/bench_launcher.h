// For the benchmarks that time demos: the benchmarks run from inside a launcher dialog, as a
// demo runs from the launcher, on its window, off screen and with the virtual clock.
#pragma once

#include "launcher/launcher_dlg.h"
#include "launcher/launcher_options.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace bench {

// The launcher's window, for the demos and for InitEGL; set once the dialog is up.
inline HWND g_window = nullptr;

class BenchDialog : public CLauncherDlg {
  public:
    BOOL OnInitDialog() override {
        g_launchOptions.interactive = true;
        CLauncherDlg::OnInitDialog();
        g_window = GetSafeHwnd();
        benchmark::RunSpecifiedBenchmarks();
        OnOK();
        return TRUE;
    }
};

// Runs the benchmarks named on the command line inside the dialog; the program's exit status.
inline int RunBenchmarksInLauncher(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string error;
    if (!StartWindowSystem(true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    UseVirtualClock(true);
    BenchDialog dialog;
    dialog.DoModal();
    StopWindowSystem();
    return 0;
}

} // namespace bench
