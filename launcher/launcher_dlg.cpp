#include "launcher/launcher_dlg.h"

#include "demos/demo_index.h"
#include "launcher/fresh_runs.h"
#include "launcher/launcher_options.h"
#include "launcher/resources.h"
#include "platform/data_folders.h"
#include "platform/wide.h"
#include "render/egl_context.h"

#include <cstdio>
#include <filesystem>
#include <string>

static constexpr int kStartupDemo = 32;
static constexpr int kLeftKeyDemo = 30;

// The controls, as the status line of an interactive launcher repeats them below the demo under
// the pointer.
static const char kPointAtADemo[] =
    "Point at a demo, or choose one with Tab, the arrows or its number.";
static const char kControls[] = "Click, Return or Space: run it   Left: Demo30   "
                                "Esc: stop a demo, or quit   the window's close button: quit";
// A click beside the buttons of an interactive launcher does not quit, and says how to.
static const char kHowToQuit[] = "To quit: Esc, or the window's close button.";
// Over a demo's last frame, which stays until it is seen.
static const char16_t kBackHint[] = u"Any key or click: back to the demos";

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
        ShowPreview(0);
        return TRUE;
    }

    if (g_launchOptions.serveRuns) {
        int status = ServeFreshRuns([this](int number) {
            RunDemo(number);
            return !EglDisplayGivesNoConfiguration();
        });
        EndDialog(status == 0 ? IDOK : IDCANCEL);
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
    if (!demo || WindowCloseRequested() || EglDisplayGivesNoConfiguration())
        return;
    demo->handler(GetSafeHwnd());
    // No demo can draw on such a display: the launcher ends, and the program with status 1.
    if (EglDisplayGivesNoConfiguration()) {
        EndDialog(IDCANCEL);
        return;
    }
    // A person at the window sees the last frame until they answer it; a demo stopped with
    // Escape has been seen enough. Off screen nothing waits.
    bool closed = false;
    if (g_launchOptions.interactive && !LastRunStopped() && !WindowCloseRequested())
        closed = HoldLastFrame(GetSafeHwnd(), kBackHint) == WindowRequest::Close;
    // The launcher comes back in place of the demo's last frame, and what was clicked or typed
    // while the demo ran is not acted on now.
    DemoReturned(GetSafeHwnd());
    // The window's close, asked for while the demo ran, ends the launcher.
    if (closed || WindowCloseRequested())
        EndDialog(IDCANCEL);
}

void CLauncherDlg::OnDemoButton(UINT id) {
    RunDemo(static_cast<int>(id - IDC_DEMO01) + 1);
}

// The handset's tap ends the dialog; at a desktop window most of the window is beside the
// buttons, and a stray click there must not end the program.
void CLauncherDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (g_launchOptions.interactive) {
        std::string text = kHowToQuit;
        text += '\n';
        text += kControls;
        SetStatusText(Utf8ToWide(text).c_str());
        return;
    }
    OnOK();
    CWnd::OnLButtonDown(flags, point);
}

void CLauncherDlg::OnMouseMove(UINT, CPoint point) {
    if (!g_launchOptions.interactive)
        return;
    UINT id = ControlIdFromPoint(point);
    if (id == m_pointedId)
        return;
    m_pointedId = id;
    ShowStatus(id);
    ShowPreview(id);
}

void CLauncherDlg::OnMouseLeave() {
    if (!g_launchOptions.interactive)
        return;
    m_pointedId = 0;
    ShowStatus(0);
    ShowPreview(0);
}

void CLauncherDlg::ShowPreview(UINT controlId) {
    UINT id = controlId != 0 ? controlId : GetFocusedControl();
    if (id == m_previewId || !g_launchOptions.interactive)
        return;
    m_previewId = id;
    const Demo* demo = id != 0 ? FindDemo(static_cast<int>(id - IDC_DEMO01) + 1) : nullptr;
    if (!demo) {
        SetPreview({}, nullptr);
        return;
    }
    char file[16], name[16];
    std::snprintf(file, sizeof file, "demo%02d.png", demo->number);
    std::snprintf(name, sizeof name, "Demo%02d: ", demo->number);
    std::filesystem::path picture = FindDataFile(std::filesystem::path("previews") / file);
    static bool told = false;
    if (picture.empty() && !told) {
        std::fprintf(stderr,
                     "quillory: the previews (such as previews/%s) are not among the program's "
                     "data; install the program again to see them\n",
                     file);
        told = true;
    }
    std::string text = name;
    text += demo->description;
    if (!IsDlgItemEnabled(id))
        text += " (disabled; --enable-all enables it)";
    SetPreview(picture, Utf8ToWide(text).c_str());
}

void CLauncherDlg::TypeDigit(int digit) {
    int number = m_typedDigit >= 0 ? m_typedDigit * 10 + digit : digit;
    if (number > kDemoCount)
        number = digit;
    // 1 to 3 may be the first digit of a two-digit number.
    m_typedDigit = number > 0 && number * 10 <= kDemoCount ? number : -1;
    if (number < 1)
        return;
    UINT id = IDC_DEMO01 + static_cast<UINT>(number) - 1;
    if (!GotoDlgCtrl(id)) {
        ShowStatus(id);
        return;
    }
    ShowStatus(0);
    ShowPreview(m_pointedId);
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
    if (message->message != WM_KEYDOWN)
        return CDialog::PreTranslateMessage(message);
    if (message->wParam >= '0' && message->wParam <= '9') {
        TypeDigit(static_cast<int>(message->wParam - '0'));
        return TRUE;
    }
    m_typedDigit = -1;
    BOOL handled = CDialog::PreTranslateMessage(message);
    // The focus may have moved; the preview follows it unless the pointer is over a button.
    ShowPreview(m_pointedId);
    return handled;
}

BOOL CLauncherDlg::DestroyWindow() {
    DestroyEGL();
    return CDialog::DestroyWindow();
}
