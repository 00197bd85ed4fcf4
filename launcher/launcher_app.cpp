#include "launcher/launcher_app.h"

#include "launcher/launcher_dlg.h"
#include "launcher/launcher_options.h"
#include "launcher/resources.h"

LaunchOptions g_launchOptions;

CLauncherApp theApp;

CLauncherApp::CLauncherApp() : CWinApp(nullptr) {
    // The resources travel with the program, as a resource script in the executable would.
    SetResourceScript(g_resourceScript, g_resourceScriptCount);
}

BOOL CLauncherApp::InitInstance() {
    DrawLauncherIcon();
    SHInitExtraControls();
    SetRegistryKey(u"Local AppWizard-Generated Applications");

    CLauncherDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;

    // FALSE: the framework ends the application instead of running its own message loop.
    return FALSE;
}
