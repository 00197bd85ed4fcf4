// The window framework the launcher is written against: an application object, a modal dialog
// built from a template, message maps, and the few window operations the program calls.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CLOSE = 0x0010;

inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_FIXEDSYS = 0x00000008;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr WORD LOWORD(WPARAM v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(WPARAM v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return (WPARAM{high} << 16) | low;
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>((DWORD{high} << 16) | low);
}

// Resources, as the program's resource script provides them.
struct DialogItemTemplate {
    WORD id;
    const WCHAR* caption;
    short x, y, cx, cy; // dialog units
    DWORD style;
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    const WCHAR* caption;
    const WCHAR* fontFace;
    WORD pointSize;
    const DialogItemTemplate* items;
    int itemCount;
};

// A picture of an icon: RGB rows, top first, 3 bytes a pixel.
struct IconImage {
    int size;
    int bitsPerPixel;
    const unsigned char* rgb;
};

struct IconTemplate {
    const IconImage* images;
    int imageCount;
};

struct ResourceEntry {
    UINT id;
    const DialogTemplate* dialog;
    const IconTemplate* icon;
};

// The program hands its resource script to the framework before the application starts.
void SetResourceScript(const ResourceEntry* entries, int count);

// Dialog units to pixels with the dialog font's base units (4 x 8 dialog units per base unit).
// Base units of the dialog font: 8-point shell font at 96 dots per inch. Inline, so that the
// command line can measure the template without the window system.
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
constexpr int DialogUnitsToPixelsX(int units) {
    return units * kDialogBaseUnitX / 4;
}
constexpr int DialogUnitsToPixelsY(int units) {
    return units * kDialogBaseUnitY / 8;
}

class CWnd;

// A message map entry calls its handler through a small adapter that unpacks the message's
// parameters for the handler's own signature.
struct MessageMapEntry {
    UINT message;
    WORD code;    // notification code for WM_COMMAND
    UINT idFirst; // WM_COMMAND: first and last control id
    UINT idLast;
    void (*handler)(CWnd* window, WPARAM wParam, LPARAM lParam);
};

inline CPoint PointFromLParam(LPARAM lParam) {
    return CPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    std::size_t count;
};

class CWnd {
  public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    virtual const MessageMap* GetMessageMap() const;
    virtual BOOL DestroyWindow();
    virtual BOOL PreTranslateMessage(MSG* message);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT SendMessageW(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // The id of the control under a client point, enabled or not; 0 over the window's own face.
    UINT ControlIdFromPoint(CPoint point) const;
    BOOL IsDlgItemEnabled(UINT controlId) const;
    // A status line in the window's free area, below its controls (a line feed starts a second
    // line); empty removes it.
    void SetStatusText(const WCHAR* text);
    // The control with the keyboard focus (0: none), and moving it; a control that is disabled
    // or not there does not take it.
    UINT GetFocusedControl() const;
    BOOL GotoDlgCtrl(UINT controlId);
    // Shows a picture file (PNG, JPEG or BMP) and a text in the free area beside the controls;
    // an empty path shows the text alone, and an empty path and text remove the preview. A
    // picture that cannot be read is left out, with a line on standard error.
    void SetPreview(const std::filesystem::path& picture, const WCHAR* text);

    // Routes a message through the message map; false when no entry takes it.
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

  protected:
    static const MessageMap messageMap;
};

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    const MessageMap* GetMessageMap() const override;

    // Creates the window from the template, calls OnInitDialog, runs the modal loop unless the
    // dialog has already ended, then calls the virtual DestroyWindow and returns the end code.
    virtual std::intptr_t DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    BOOL DestroyWindow() override;
    // The dialog keys: Escape cancels; Tab moves the focus to the next enabled control, an arrow
    // to the nearest enabled one in its direction; Return and Space click the focused button.
    BOOL PreTranslateMessage(MSG* message) override;

    // Lets the framework enable every control at creation (--enable-all).
    static void EnableAllControls(bool on);

  protected:
    static const MessageMap messageMap;

  private:
    UINT m_templateId;
    CWnd* m_parent;
    bool m_ended = false;
    int m_result = 0;
};

// A GDI font for the drawing calls of platform/gdi.h; released by DeleteObject or with the object.
class CFont {
  public:
    CFont() = default;
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // pointSize in tenths of a point, turned into pixels with the vertical resolution of dc (the
    // screen's when null); the default character set. faceName is matched by fontconfig, which
    // may choose another face; characters that face lacks are drawn from the next faces it
    // offers.
    BOOL CreatePointFont(int pointSize, const WCHAR* faceName, HDC dc = nullptr);
    BOOL DeleteObject();
    operator HGDIOBJ() const { return m_hObject; }

    HGDIOBJ m_hObject = nullptr;
};

class CWinApp {
  public:
    explicit CWinApp(const WCHAR* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual const MessageMap* GetMessageMap() const;
    virtual BOOL InitInstance();
    void SetRegistryKey(const WCHAR* key);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

  protected:
    static const MessageMap messageMap;
};

// The framework's entry: calls InitInstance of the one application object and ends when it
// returns. Returns the process exit status.
int RunApplication();
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);
HICON LoadIconW(HINSTANCE instance, UINT resourceId);
BOOL SHInitExtraControls();

// Prints "quillory: Caption: text" on standard error; in a window the back end also shows a modal
// box.
int MessageBoxW(HWND window, const WCHAR* text, const WCHAR* caption, UINT type);
inline constexpr UINT MB_OK = 0;

// Which window system to run on: the first that answers of a Wayland compositor (WAYLAND_DISPLAY
// set), an X server (DISPLAY set) and off screen; or the one named.
enum class WindowSystemChoice { Automatic, Wayland, X11, Headless };

// Chooses the window back end once, before the application starts. False with the reason when
// the chosen back end cannot start: a window system that was named and cannot be reached, or off
// screen itself. When the automatic choice found a display named yet could not reach it, the run
// goes on off screen and `fallback` (if given) says why.
bool StartWindowSystem(WindowSystemChoice choice, std::string& error,
                       std::string* fallback = nullptr);
// The same, with off screen forced or chosen automatically.
bool StartWindowSystem(bool forceHeadless, std::string& error, std::string* fallback = nullptr);
// The choice named "wayland", "x11" or "headless"; false for another name.
bool WindowSystemFromName(std::string_view name, WindowSystemChoice& choice);
void StopWindowSystem();
const char* WindowSystemName();
// The name of the back end the automatic choice would start now ("wayland", "x11", or
// "headless" when neither display answers), found by opening and closing the displays; off
// screen is not started. `fallback` as for StartWindowSystem. For other processes to start
// where this one would, without each choosing again.
std::string ChooseWindowSystem(std::string& fallback);

// While the program draws frames on the window instead of reading its messages, the window
// system can still ask it to stop (Escape) or to close the window.
enum class WindowRequest { Continue, Stop, Close };
// What has arrived since the last look, read without waiting; any other input is dropped.
WindowRequest PollWindowRequests();
// The dialog takes the window back: input that came meanwhile is dropped as above, and the dialog
// is drawn again over the last frame.
WindowRequest ShowDialogAgain(HWND window);
// The last frame drawn on the window stays on screen with `hint` over its foot until a key or a
// click (Continue), or the window's close (Close). Input that came while the frames were drawn
// is dropped first. Off screen it returns at once.
WindowRequest HoldLastFrame(HWND window, const WCHAR* hint);
// Presenting on this window system only queues a frame; the GL must be finished explicitly for a
// presented frame to be a drawn one.
bool PresentQueuesFrames();
