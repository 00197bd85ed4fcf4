// The application object: runs the launcher dialog once and ends.
#pragma once

#include "platform/window.h"

class CLauncherApp : public CWinApp {
  public:
    CLauncherApp();
    BOOL InitInstance() override;
};

extern CLauncherApp theApp;
