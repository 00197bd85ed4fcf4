#include "platform/window.h"

#include "platform/backend.h"
#include "platform/egl_binding.h"
#include "platform/imaging/picture.h"
#include "platform/system.h"
#include "platform/wide.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Null until StartWindowSystem succeeds and again after StopWindowSystem. It is set only once the
// back end's open has succeeded, so StopWindowSystem never closes one that failed to open.
static const WindowBackend* g_backend = nullptr;
static CWinApp* g_app = nullptr;
// What GetSystemMetrics reports until SetScreenSize replaces it.
static int g_screenWidth = 800;
static int g_screenHeight = 480;
// Copied into the window record when DoModal creates it, so a change reaches only dialogs opened
// later.
static bool g_enableAllControls = false;

// Converts both edges rather than the position and the size, so controls that touch in dialog
// units also touch in pixels despite the rounding. With x = 5 and cx = 5 the edges are 5*6/4 = 7
// and 10*6/4 = 15, a width of 8; converting cx alone would give 7 and leave a gap.
RECT ControlRect(const DialogItemTemplate& item) {
    return {DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
            DialogUnitsToPixelsX(item.x + item.cx), DialogUnitsToPixelsY(item.y + item.cy)};
}

bool IsControlEnabled(const HWND__& window, const DialogItemTemplate& item) {
    return window.enableAllControls || (item.style & WS_DISABLED) == 0;
}

// Hit test in client pixels. The right and bottom edges are exclusive, so a point on a shared edge
// belongs to one control only; where controls overlap, the earlier one in the template wins.
// Disabled controls are found too, and callers that care must ask IsControlEnabled.
const DialogItemTemplate* ControlAt(const HWND__& window, int x, int y) {
    const DialogTemplate* dialog = window.dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        RECT r = ControlRect(item);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return &item;
    }
    return nullptr;
}

// The furthest right and bottom pixel edges of the controls; both are 0 for a window without a
// template or without items.
void ControlsExtent(const HWND__& window, int& right, int& bottom) {
    right = bottom = 0;
    const DialogTemplate* dialog = window.dialog;
    for (int i = 0; dialog && i < dialog->itemCount; ++i) {
        RECT r = ControlRect(dialog->items[i]);
        right = std::max<int>(right, r.right);
        bottom = std::max<int>(bottom, r.bottom);
    }
}

// Finds the free area to the right of the controls and tells whether it is big enough for a
// preview. The margin is 8*6/4 = 12 pixels across and 8*13/8 = 13 down. With controls ending at
// 200 in a window 400 wide, the area runs from 212 to 388, 176 pixels, which is enough; in a
// window 319 wide it would be 95 and the answer false. The rectangle is filled in either way, so
// the caller must heed the result.
bool PreviewPlace(const HWND__& window, RECT& place) {
    // The controls' own margin, in dialog units, on every side of the column.
    constexpr int kMarginUnits = 8;
    constexpr int kLeastWidth = 96, kLeastHeight = 96;
    int right = 0, bottom = 0;
    ControlsExtent(window, right, bottom);
    int margin = DialogUnitsToPixelsX(kMarginUnits);
    place = {right + margin, DialogUnitsToPixelsY(kMarginUnits), window.width - margin,
             window.height - DialogUnitsToPixelsY(kMarginUnits)};
    return place.right - place.left >= kLeastWidth && place.bottom - place.top >= kLeastHeight;
}

// Falls back to the headless back end, so callers need no null check before the start or after the
// stop.
const WindowBackend& CurrentBackend() {
    return g_backend ? *g_backend : HeadlessBackend();
}

namespace {

// A variable that is set but empty counts as not set.
bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

bool StartWindowSystem(WindowSystemChoice choice, std::string& error, std::string* fallback) {
    const WindowBackend* named = choice == WindowSystemChoice::Wayland ? &WaylandBackend()
                                 : choice == WindowSystemChoice::X11   ? &X11Backend()
                                                                       : nullptr;
    // A back end asked for by name gets no substitute: if it fails to open, the start fails with
    // its reason.
    if (named) {
        if (!named->open(error))
            return false;
        g_backend = named;
        return true;
    }
    if (choice == WindowSystemChoice::Automatic) {
        // A display named yet out of reach: the run goes on with the next, and says why if it
        // ends up off screen.
        std::string missed;
        // The order is the preference: with both variables set, X11 is tried only after Wayland
        // has failed to open.
        for (auto [variable, backend] : {std::pair{"WAYLAND_DISPLAY", &WaylandBackend()},
                                         std::pair{"DISPLAY", &X11Backend()}}) {
            if (!IsSet(variable))
                continue;
            std::string reason;
            if (backend->open(reason)) {
                g_backend = backend;
                return true;
            }
            missed += (missed.empty() ? "" : "; ") + reason;
        }
        // Reached only when no display opened. The text is empty when neither variable was set,
        // which lets the caller tell a plain off-screen run from a failed display. If Wayland
        // fails but X11 opens, the function has already returned and the Wayland reason is
        // dropped.
        if (fallback)
            *fallback = missed;
    }
    if (!HeadlessBackend().open(error))
        return false;
    g_backend = &HeadlessBackend();
    return true;
}

std::string ChooseWindowSystem(std::string& fallback) {
    std::string missed;
    for (auto [variable, backend] :
         {std::pair{"WAYLAND_DISPLAY", &WaylandBackend()}, std::pair{"DISPLAY", &X11Backend()}}) {
        if (!IsSet(variable))
            continue;
        std::string reason;
        if (backend->open(reason)) {
            backend->close();
            return backend->name;
        }
        missed += (missed.empty() ? "" : "; ") + reason;
    }
    fallback = missed;
    return HeadlessBackend().name;
}

bool StartWindowSystem(bool forceHeadless, std::string& error, std::string* fallback) {
    return StartWindowSystem(forceHeadless ? WindowSystemChoice::Headless
                                           : WindowSystemChoice::Automatic,
                             error, fallback);
}

// The match is exact and case-sensitive; choice keeps its value when the name is unknown.
bool WindowSystemFromName(std::string_view name, WindowSystemChoice& choice) {
    if (name == "wayland")
        choice = WindowSystemChoice::Wayland;
    else if (name == "x11")
        choice = WindowSystemChoice::X11;
    else if (name == "headless")
        choice = WindowSystemChoice::Headless;
    else
        return false;
    return true;
}

// Clearing the pointer makes a second call do nothing and sends later calls to the headless back
// end.
void StopWindowSystem() {
    if (g_backend)
        g_backend->close();
    g_backend = nullptr;
}

const char* WindowSystemName() {
    return CurrentBackend().name;
}

WindowRequest PollWindowRequests() {
    return CurrentBackend().pollRequests();
}
WindowRequest ShowDialogAgain(HWND window) {
    return CurrentBackend().showDialogAgain(window);
}
WindowRequest HoldLastFrame(HWND window, const WCHAR* hint) {
    auto hold = CurrentBackend().holdFrame;
    // holdFrame is optional in a back end; without it there is nothing to wait for and the caller
    // goes on at once. A null hint is passed on as an empty one.
    return hold ? hold(window, hint ? hint : u"") : WindowRequest::Continue;
}
bool PresentQueuesFrames() {
    return CurrentBackend().presentQueuesFrame;
}

// The EGL answers depend on the chosen back end. Asked before StartWindowSystem they describe the
// headless one, so EGL has to be set up after the choice is made.
EGLenum EglPlatform() {
    return CurrentBackend().eglPlatform;
}
void* EglNativeDisplay() {
    return CurrentBackend().eglNativeDisplay();
}
EGLint EglSurfaceType() {
    return CurrentBackend().eglSurfaceType;
}
EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, HWND window) {
    return CurrentBackend().createEglSurface(display, config, window);
}
std::string EglConfigurationTrouble() {
    // Also an optional entry; an empty string means the back end has nothing to report.
    auto trouble = CurrentBackend().eglConfigurationTrouble;
    return trouble ? trouble() : std::string();
}

int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN)
        return g_screenWidth;
    if (index == SM_CYSCREEN)
        return g_screenHeight;
    return 0;
}

void SetScreenSize(int width, int height) {
    g_screenWidth = width;
    g_screenHeight = height;
}

// Only the pointer is kept, so the table must outlive the lookups, the open dialogs that point at
// their templates, and the icon handles made from it.
static const ResourceEntry* g_resources = nullptr;
static int g_resourceCount = 0;

void SetResourceScript(const ResourceEntry* entries, int count) {
    g_resources = entries;
    g_resourceCount = count;
}

// The first entry with the id wins. Before SetResourceScript the count is 0 and nothing is found.
static const ResourceEntry* FindResource(UINT id) {
    for (int i = 0; i < g_resourceCount; ++i)
        if (g_resources[i].id == id)
            return &g_resources[i];
    return nullptr;
}

HICON LoadIconW(HINSTANCE, UINT resourceId) {
    const ResourceEntry* entry = FindResource(resourceId);
    if (!entry || !entry->icon)
        return nullptr;
    // The handle is the icon template itself; the back ends know how to read it.
    return reinterpret_cast<HICON>(const_cast<IconTemplate*>(entry->icon));
}

BOOL SHInitExtraControls() {
    return TRUE;
}

int MessageBoxW(HWND window, const WCHAR* text, const WCHAR* caption, UINT) {
    std::u16string captionText = caption ? caption : u"";
    std::u16string bodyText = text ? text : u"";
    // Printed before the back end shows its box, so the text is already on standard error while
    // the box is up. The button type is ignored and the answer is IDOK in every case.
    std::fprintf(stderr, "quillory: %s: %s\n", WideToUtf8(captionText).c_str(),
                 WideToUtf8(bodyText).c_str());
    CurrentBackend().showMessageBox(window, captionText, bodyText);
    return IDOK;
}

// ---- message maps -------------------------------------------------------------------------

const MessageMap CWnd::messageMap = {nullptr, nullptr, 0};
// The base pointer links to the parent class's map; Dispatch climbs this chain until it meets
// null.
const MessageMap CDialog::messageMap = {&CWnd::messageMap, nullptr, 0};
const MessageMap CWinApp::messageMap = {nullptr, nullptr, 0};

const MessageMap* CWnd::GetMessageMap() const {
    return &messageMap;
}
const MessageMap* CDialog::GetMessageMap() const {
    return &messageMap;
}
const MessageMap* CWinApp::GetMessageMap() const {
    return &messageMap;
}

// Searches from the most derived map to the base, so a derived class's entry hides a matching one
// of its parent. Only the first match runs. For WM_COMMAND the low word of wParam is the control
// id and the high word the notification code: MAKEWPARAM(5, BN_CLICKED) fits an entry with code 0
// and ids 1 to 9, but not one with ids 6 to 9.
bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& e = map->entries[i];
            if (e.message != message)
                continue;
            if (message == WM_COMMAND) {
                UINT id = LOWORD(wParam);
                if (HIWORD(wParam) != e.code || id < e.idFirst || id > e.idLast)
                    continue;
            }
            e.handler(this, wParam, lParam);
            return true;
        }
    }
    return false;
}

// ---- windows ------------------------------------------------------------------------------

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // The back end lets go of the window while the record still exists; only then is the record
    // freed. Nulling the handle makes a repeated call return FALSE instead of freeing twice.
    CurrentBackend().destroyWindow(m_hWnd);
    delete m_hWnd;
    m_hWnd = nullptr;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWnd::OnLButtonDown(UINT, CPoint) {}

LRESULT CWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd)
        return 0;
    // Icons are handled here and never reach the message maps. The result is the icon replaced,
    // and a wParam other than ICON_BIG means the small one. Other messages return 0, whether or
    // not a handler took them.
    if (message == WM_SETICON) {
        auto icon = reinterpret_cast<HICON>(lParam);
        HICON previous = wParam == ICON_BIG ? m_hWnd->bigIcon : m_hWnd->smallIcon;
        (wParam == ICON_BIG ? m_hWnd->bigIcon : m_hWnd->smallIcon) = icon;
        CurrentBackend().setIcons(m_hWnd);
        return reinterpret_cast<LRESULT>(previous);
    }
    Dispatch(message, wParam, lParam);
    return 0;
}

// Position and size are both taken on each call, and the window to insert after is ignored. The
// flag can make the window visible, but leaving it out does not hide one.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
    if (!m_hWnd)
        return FALSE;
    m_hWnd->x = x;
    m_hWnd->y = y;
    m_hWnd->width = cx;
    m_hWnd->height = cy;
    if (flags & SWP_SHOWWINDOW)
        m_hWnd->visible = true;
    CurrentBackend().placeWindow(m_hWnd);
    return TRUE;
}

UINT CWnd::ControlIdFromPoint(CPoint point) const {
    const DialogItemTemplate* item = m_hWnd ? ControlAt(*m_hWnd, point.x, point.y) : nullptr;
    return item ? item->id : 0;
}

BOOL CWnd::IsDlgItemEnabled(UINT controlId) const {
    const DialogTemplate* dialog = m_hWnd ? m_hWnd->dialog : nullptr;
    // The first item with the id decides; an id that is not in the template counts as disabled,
    // which is how GotoDlgCtrl refuses it.
    for (int i = 0; dialog && i < dialog->itemCount; ++i)
        if (dialog->items[i].id == controlId)
            return IsControlEnabled(*m_hWnd, dialog->items[i]) ? TRUE : FALSE;
    return FALSE;
}

void CWnd::SetStatusText(const WCHAR* text) {
    if (!m_hWnd)
        return;
    std::u16string status = text ? text : u"";
    // Setting the same text again costs no repaint, so callers may repeat it freely.
    if (status == m_hWnd->statusText)
        return;
    m_hWnd->statusText = std::move(status);
    CurrentBackend().paintStatusLine(m_hWnd);
}

UINT CWnd::GetFocusedControl() const {
    return m_hWnd ? m_hWnd->focusId : 0;
}

// Checks that the control is enabled but not that it has WS_TABSTOP, so code can focus a control
// the keys would pass over.
BOOL CWnd::GotoDlgCtrl(UINT controlId) {
    if (!m_hWnd || !IsDlgItemEnabled(controlId))
        return FALSE;
    WORD old = m_hWnd->focusId;
    if (old == controlId)
        return TRUE;
    // Changed before painting, so that both the control losing the focus and the one gaining it
    // are drawn with the new state.
    m_hWnd->focusId = static_cast<WORD>(controlId);
    if (auto paint = CurrentBackend().paintControl) {
        if (old != 0)
            paint(m_hWnd, old);
        paint(m_hWnd, m_hWnd->focusId);
    }
    return TRUE;
}

namespace {

// A picture small enough to be shown beside the controls; anything larger is no preview.
constexpr std::uintmax_t kLargestPreviewFile = 4u << 20;

bool ReadPreview(const std::filesystem::path& file, imaging::RgbPicture& picture,
                 std::string& why) {
    std::error_code failure;
    std::uintmax_t size = std::filesystem::file_size(file, failure);
    if (failure) {
        why = failure.message();
        return false;
    }
    // Checked before the buffer is allocated, so a huge file costs no memory. The limit is 4 *
    // 1048576 = 4194304 bytes, and a file of just that size is still accepted.
    if (size > kLargestPreviewFile) {
        why = "it is larger than 4 MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Also catches a file that could not be opened or that shrank after its size was taken, since
    // the read must deliver all the bytes.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        why = "it could not be read";
        return false;
    }
    return imaging::DecodePicture(bytes, 0, 0, picture, why);
}

} // namespace

void CWnd::SetPreview(const std::filesystem::path& picture, const WCHAR* text) {
    if (!m_hWnd)
        return;
    imaging::RgbPicture decoded;
    // An empty path skips the reading and leaves the picture empty, which clears an earlier one
    // below. A failure is only reported: the text is still replaced and the preview repainted.
    if (std::string why; !picture.empty() && !ReadPreview(picture, decoded, why))
        std::fprintf(stderr,
                     "quillory: cannot show the picture %s: %s; install the program's data "
                     "again\n",
                     EscapeControls(picture.string()).c_str(), why.c_str());
    m_hWnd->previewRgb = std::move(decoded.rgb);
    m_hWnd->previewWidth = decoded.width;
    m_hWnd->previewHeight = decoded.height;
    m_hWnd->previewText = text ? text : u"";
    if (auto paint = CurrentBackend().paintPreview)
        paint(m_hWnd);
}

// ---- dialogs ------------------------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

void CDialog::EnableAllControls(bool on) {
    g_enableAllControls = on;
}

// Runs the dialog from creation to destruction on the caller's stack. It returns -1 when the
// template is missing or the window cannot be created, and OnInitDialog is not called in those
// cases.
std::intptr_t CDialog::DoModal() {
    const ResourceEntry* entry = FindResource(m_templateId);
    if (!entry || !entry->dialog)
        return -1;
    const DialogTemplate& dialog = *entry->dialog;
    m_hWnd = new HWND__;
    m_hWnd->owner = this;
    // The record points into the resource table rather than holding a copy of the template.
    m_hWnd->dialog = &dialog;
    m_hWnd->caption = dialog.caption ? dialog.caption : u"";
    m_hWnd->x = DialogUnitsToPixelsX(dialog.x);
    m_hWnd->y = DialogUnitsToPixelsY(dialog.y);
    m_hWnd->width = DialogUnitsToPixelsX(dialog.cx);
    m_hWnd->height = DialogUnitsToPixelsY(dialog.cy);
    m_hWnd->visible = (dialog.style & WS_VISIBLE) != 0;
    m_hWnd->enableAllControls = g_enableAllControls;
    if (!CurrentBackend().createWindow(m_hWnd)) {
        delete m_hWnd;
        m_hWnd = nullptr;
        return -1;
    }
    // The first enabled tab stop in template order gets the focus. This comes before OnInitDialog,
    // so an override can still move it with GotoDlgCtrl.
    for (int i = 0; i < dialog.itemCount; ++i)
        if ((dialog.items[i].style & WS_TABSTOP) && IsControlEnabled(*m_hWnd, dialog.items[i])) {
            m_hWnd->focusId = dialog.items[i].id;
            break;
        }
    // Reset before OnInitDialog, not after, so that an EndDialog called in there is kept and the
    // loop is skipped. It also lets the same object run again.
    m_ended = false;
    OnInitDialog();
    while (!m_ended) {
        MSG message{};
        // When the back end has no more messages to give, the dialog ends as cancelled without
        // OnCancel being called.
        if (!CurrentBackend().getMessage(m_hWnd, message)) {
            m_result = IDCANCEL;
            break;
        }
        // m_ended is tested again because PreTranslateMessage may end the dialog and still return
        // FALSE; the message must then not reach a handler.
        if (!PreTranslateMessage(&message) && !m_ended) {
            if (message.message == WM_CLOSE)
                OnCancel();
            else
                Dispatch(message.message, message.wParam, message.lParam);
        }
    }
    // The handle can be null here if a handler has already destroyed the window; DestroyWindow
    // copes with that as well.
    if (m_hWnd)
        m_hWnd->visible = false;
    DestroyWindow();
    return m_result;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}
void CDialog::OnOK() {
    EndDialog(IDOK);
}
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Only records the end. The handler that called it runs on with the window still there, and
// DoModal leaves its loop afterwards. If it is called twice before that, the later result counts.
void CDialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
}

BOOL CDialog::DestroyWindow() {
    return CWnd::DestroyWindow();
}

namespace {

// The enabled control after (step 1) or before (step -1) the focused one in template order,
// round the end; the focused one itself when no other is enabled.
UINT NextControl(const HWND__& window, int step) {
    const DialogTemplate* dialog = window.dialog;
    int count = dialog ? dialog->itemCount : 0;
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (dialog->items[i].id == window.focusId)
            at = i;
    // Without a focused control the search starts one step outside the list: forward from the last
    // item, so item 0 is looked at first, and backward from item 0, so the last one is.
    int start = at >= 0 ? at : step > 0 ? count - 1 : 0;
    for (int k = 1; k <= count; ++k) {
        // The second remainder is for stepping back, as C++ keeps the sign: with 4 items, start 0
        // and step -1, -1 % 4 is -1, and adding 4 gives item 3. With k running up to count, the
        // start itself is looked at last. An empty dialog never enters the loop, so there is no
        // division by zero.
        int i = ((start + step * k) % count + count) % count;
        const DialogItemTemplate& item = dialog->items[i];
        if ((item.style & WS_TABSTOP) && IsControlEnabled(window, item))
            return item.id;
    }
    return window.focusId;
}

// The nearest enabled control in the arrow's direction (dx, dy) from the focused one, a step
// across counting double; the focused one when there is none that way.
UINT ControlToward(const HWND__& window, int dx, int dy) {
    const DialogTemplate* dialog = window.dialog;
    const DialogItemTemplate* focused = nullptr;
    for (int i = 0; dialog && i < dialog->itemCount; ++i)
        if (dialog->items[i].id == window.focusId)
            focused = &dialog->items[i];
    // With no focused control there is no place to measure from, so an arrow acts like Tab.
    if (!focused)
        return NextControl(window, 1);
    auto centre = [](const DialogItemTemplate& item, int& x, int& y) {
        // Twice the centre, which avoids halving odd sizes; all distances are doubled alike, so
        // their order is unchanged.
        x = 2 * item.x + item.cx;
        y = 2 * item.y + item.cy;
    };
    int fx = 0, fy = 0;
    centre(*focused, fx, fy);
    UINT best = window.focusId;
    int bestScore = INT_MAX;
    for (int i = 0; i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        if (&item == focused || !(item.style & WS_TABSTOP) || !IsControlEnabled(window, item))
            continue;
        int x = 0, y = 0;
        centre(item, x, y);
        // For the right arrow (1, 0), a control 40 right and 10 down has along 40 and across 10, a
        // score of 40 + 2*10 = 60; one 50 straight to the right scores 50 and wins. Controls level
        // with the focused one or behind it have along <= 0 and are passed over. On equal scores
        // the earlier one in the template stays.
        int along = (x - fx) * dx + (y - fy) * dy;
        int across = std::abs((x - fx) * dy) + std::abs((y - fy) * dx);
        if (along <= 0 || along + 2 * across >= bestScore)
            continue;
        bestScore = along + 2 * across;
        best = item.id;
    }
    return best;
}

} // namespace

// Dialog-key processing: Escape cancels, Tab and the arrows move the focus, Return and Space
// click the focused button.
BOOL CDialog::PreTranslateMessage(MSG* message) {
    // TRUE means the message is used up and DoModal will not dispatch it. Messages other than key
    // presses, and keys not listed below, go on to the message maps.
    if (message->message != WM_KEYDOWN || !m_hWnd)
        return FALSE;
    switch (message->wParam) {
    case VK_ESCAPE:
        OnCancel();
        return TRUE;
    case VK_TAB:
        GotoDlgCtrl(NextControl(*m_hWnd, 1));
        return TRUE;
    case VK_LEFT:
        GotoDlgCtrl(ControlToward(*m_hWnd, -1, 0));
        return TRUE;
    case VK_RIGHT:
        GotoDlgCtrl(ControlToward(*m_hWnd, 1, 0));
        return TRUE;
    case VK_UP:
        GotoDlgCtrl(ControlToward(*m_hWnd, 0, -1));
        return TRUE;
    case VK_DOWN:
        GotoDlgCtrl(ControlToward(*m_hWnd, 0, 1));
        return TRUE;
    case VK_RETURN:
    case VK_SPACE:
        // The click is sent as the WM_COMMAND a button would cause, so the control's own map entry
        // decides what happens. The key is swallowed even when no enabled control has the focus.
        if (UINT id = GetFocusedControl(); id != 0 && IsDlgItemEnabled(id))
            Dispatch(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- the application ----------------------------------------------------------------------

CWinApp::CWinApp(const WCHAR*) {
    // The application registers itself by being constructed, so its object must exist before
    // RunApplication; the one constructed last is the one used.
    g_app = this;
}
CWinApp::~CWinApp() {
    // Destroying an application that has since been replaced must not unregister its successor.
    if (g_app == this)
        g_app = nullptr;
}
BOOL CWinApp::InitInstance() {
    return TRUE;
}
// The program stores nothing under its settings key, so selecting it needs no storage here.
void CWinApp::SetRegistryKey(const WCHAR*) {}

CWinApp* AfxGetApp() {
    return g_app;
}
HINSTANCE AfxGetInstanceHandle() {
    return g_app ? g_app->m_hInstance : nullptr;
}

int RunApplication() {
    // Status 1 means only that no application object exists; a failure in InitInstance does not
    // show in the exit status.
    if (!g_app)
        return 1;
    // The application ends whether InitInstance succeeds or not; there is no framework loop
    // for a dialog application that runs its dialog from InitInstance.
    g_app->InitInstance();
    return 0;
}
