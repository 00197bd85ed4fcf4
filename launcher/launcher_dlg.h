// The launcher dialog: 33 demo buttons on a window that fills the screen. Each demo runs on the
// dialog's own window; the dialog releases the shared EGL context when its window goes.
#pragma once

#include "platform/window.h"

class CLauncherDlg : public CDialog {
  public:
    explicit CLauncherDlg(CWnd* parent = nullptr);

    const MessageMap* GetMessageMap() const override;
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;

    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnDemoButton(UINT id);

    // Runs demo 1-33 on this dialog's window; reports one that is not built yet.
    void RunDemo(int number);

    HICON m_hIcon;

  protected:
    static const MessageMap messageMap;

  private:
    // The status line of an interactive launcher: the demo under the pointer (control 0: none)
    // and the controls.
    void ShowStatus(UINT controlId);
    // The preview beside the buttons: the demo under the pointer, else the focused one.
    void ShowPreview(UINT controlId);
    // A digit typed in the launcher: demo numbers are typed as one or two digits.
    void TypeDigit(int digit);

    UINT m_pointedId = 0;  // the button under the pointer; 0: none
    UINT m_previewId = 0;  // the demo the preview shows; 0: none
    int m_typedDigit = -1; // a first digit that a second may follow; -1: none
};
