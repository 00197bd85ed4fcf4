#include "launcher/launcher_dlg.h"

#include "demos/demo_index.h"
#include "launcher/launcher_options.h"
#include "launcher/resources.h"
#include "platform/wide.h"
#include "render/egl_context.h"

#include <cstdio>
#include <string>

static constexpr int kStartupDemo = 32;
static constexpr int kLeftKeyDemo = 30;

// The controls, as the status line of an interactive launcher repeats them below the demo under
// the pointer.
static const char kPointAtADemo[] = "Point at a demo to see what it shows.";
static const char kControls[] = "Click: run it   Left: Demo30   Esc: stop a demo, or quit   "
                                "Click beside the buttons: quit";

static const MessageMapEntry kLauncherMessages[] = {
    {WM_LBUTTONDOWN, 0, 0, 0,
     [](CWnd* w, WPARAM wParam, LPARAM lParam) {
         static_cast<CLauncherDlg*>(w)->OnLButtonDown(static_cast<UINT>(wParam),
                                                      PointFromLParam(lParam));
     }},
    {WM_MOUSEMOVE, 0, 0, 0,
     [](CWnd* w, WPARAM wParam, LPARAM lParam) {
         static_cast<CLauncherDlg*>(w)->OnMouseMove(static_cast<UINT>(wParam),
                                                    PointFromLParam(lParam));
     }},
    {WM_MOUSELEAVE, 0, 0, 0,
     [](CWnd* w, WPARAM, LPARAM) { static_cast<CLauncherDlg*>(w)->OnMouseLeave(); }},
    // Button 1000 + k runs demo k + 1.
    {WM_COMMAND, BN_CLICKED, IDC_DEMO01, IDC_DEMO01 + kDemoCount - 1,
     [](CWnd* w, WPARAM wParam, LPARAM) {
         static_cast<CLauncherDlg*>(w)->OnDemoButton(LOWORD(wParam));
     }},
};

const MessageMap CLauncherDlg::messageMap = {&CDialog::messageMap, kLauncherMessages,
                                             sizeof kLauncherMessages / sizeof *kLauncherMessages};

const MessageMap* CLauncherDlg::GetMessageMap() const {
    return &messageMap;
}

CLauncherDlg::CLauncherDlg(CWnd* parent)
    : CDialog(IDD_LAUNCHER, parent), m_hIcon(LoadIconW(AfxGetInstanceHandle(), IDI_LAUNCHER)) {}

BOOL CLauncherDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    SendMessageW(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // The dialog covers the whole screen; its buttons keep their template positions.
    int height = GetSystemMetrics(SM_CYSCREEN);
    int width = GetSystemMetrics(SM_CXSCREEN);
    SetWindowPos(this, 0, 0, width, height, SWP_SHOWWINDOW);

    if (g_launchOptions.interactive) {
        ShowStatus(0);
        return TRUE;
    }

    if (g_launchOptions.demos.empty()) {
        RunDemo(kStartupDemo);
    } else {
        for (int number : g_launchOptions.demos)
            RunDemo(number);
    }
    // Ending the dialog here means DoModal never enters its message loop: the application
    // ends when the start-up demo does.
    OnOK();
    return TRUE;
}

void CLauncherDlg::RunDemo(int number) {
    const Demo* demo = FindDemo(number);
    if (!demo || WindowCloseRequested())
        return;
    demo->handler(GetSafeHwnd());
    // The launcher comes back in place of the demo's last frame, and what was clicked or typed
    // while the demo ran is not acted on now.
    DemoReturned(GetSafeHwnd());
    // The window's close, asked for while the demo ran, ends the launcher.
    if (WindowCloseRequested())
        EndDialog(IDCANCEL);
}

void CLauncherDlg::OnDemoButton(UINT id) {
    RunDemo(static_cast<int>(id - IDC_DEMO01) + 1);
}

void CLauncherDlg::OnLButtonDown(UINT flags, CPoint point) {
    OnOK();
    CWnd::OnLButtonDown(flags, point);
}

void CLauncherDlg::OnMouseMove(UINT, CPoint point) {
    if (g_launchOptions.interactive)
        ShowStatus(ControlIdFromPoint(point));
}

void CLauncherDlg::OnMouseLeave() {
    if (g_launchOptions.interactive)
        ShowStatus(0);
}

void CLauncherDlg::ShowStatus(UINT controlId) {
    std::string text = kPointAtADemo;
    const Demo* demo =
        controlId != 0 ? FindDemo(static_cast<int>(controlId - IDC_DEMO01) + 1) : nullptr;
    if (demo) {
        char name[16];
        std::snprintf(name, sizeof name, "Demo%02d: ", demo->number);
        text = name;
        text += demo->description;
        if (!IsDlgItemEnabled(controlId))
            text += " (disabled; --enable-all enables it)";
    }
    text += '\n';
    text += kControls;
    SetStatusText(Utf8ToWide(text).c_str());
}

BOOL CLauncherDlg::PreTranslateMessage(MSG* message) {
    if (message->message == WM_KEYDOWN && message->wParam == VK_LEFT)
        RunDemo(kLeftKeyDemo);
    return CDialog::PreTranslateMessage(message);
}

BOOL CLauncherDlg::DestroyWindow() {
    DestroyEGL();
    return CDialog::DestroyWindow();
}
