/*
 * Runs the script window, an MDI child that holds a file list, an editor, a console and a
 * workspace list, parted by three splitters. HandleScriptWindowCommand registers the classes and
 * creates the window; OnCreate builds the panes during that call, and sizing turns the stored
 * percentages into pixel positions that LayoutScriptPanes applies. Dragging a splitter changes the
 * pixels first and the percentages on release. Messages from the frame go to the control that last
 * had the keyboard. What belongs to the program, such as dialogs, menus and stored settings, is
 * reached through gServices, and gWindow holds the state of the single window.
 */
#include "app/script/script_window.h"

#include <algorithm>

#include "app/base/dialog_painting.h"
#include "app/base/edit_messages.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/base/path_names.h"
#include "app/base/program_folders.h"
#include "app/base/service_record.h"
#include "app/base/shell_folders.h"
#include "app/base/small_utilities.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/script/script_console.h"
#include "app/script/script_editor.h"
#include "app/script/script_file_list.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_stop.h"
#include "app/script/script_variables_list.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdiplus.h"
#include "platform/menu.h"
#include "platform/richedit.h"
#include "platform/shell.h"
#include "support/alert_window.h"

namespace {

constexpr std::u16string_view kFileListTitle = u"Scripts";
constexpr std::u16string_view kEditorTitle = u"Editor";
constexpr std::u16string_view kConsoleTitle = u"Command console";
constexpr std::u16string_view kWorkspaceTitle = u"Workspace";
constexpr std::u16string_view kScriptsSubfolder = u"Quorvel\\Scripts\\";
constexpr uint32_t kDefaultProportions[3] = {25, 50, 25};
constexpr int32_t kIconButtonMargin = 8;
constexpr int32_t kSeparatorWidth = 2;
constexpr int32_t kButtonRowLeft = 2;
constexpr int32_t kPaneMenuIcon = 3;
constexpr int32_t kBaseDpi = 96;

// --- the services ------------------------------------------------------------

struct OwnSettings {
    uint32_t proportions[3] = {kDefaultProportions[0], kDefaultProportions[1], kDefaultProportions[2]};
    WINDOWPLACEMENT placement{};
    uint8_t maximised = 0;
    WCHAR folder[kPathCapacity + 1] = {};
};
OwnSettings gOwn;

HWND NoFrame() { return nullptr; }
// With this in place HandleScriptWindowCommand stops at the class registration and reports that
// the window could not be created.
bool RegisterNoClass(WideView, WNDPROC, HBRUSH, LPCWSTR) { return false; }
HMENU NoMenu() { return nullptr; }
int32_t TrackThePopupMenu(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner)
{
    return static_cast<int32_t>(TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
}
void ShowNoFormat(uint32_t, WideView, int32_t) {}
bool NoFileDialog(HWND, int32_t, WideSpan, WideSpan) { return false; }
bool NoFontDialog(LOGFONTW&) { return false; }
void NoWebLink(int32_t) {}
void NoStatusText(uint32_t) {}
uint32_t* OwnProportions() { return gOwn.proportions; }
WINDOWPLACEMENT* OwnPlacement() { return &gOwn.placement; }
uint8_t* OwnMaximised() { return &gOwn.maximised; }
WideSpan OwnFolder() { return WideSpan(gOwn.folder); }

// Fills the gaps of a partly filled record, so that the rest of the code can call each service
// without testing it for null.
void CompleteScriptWindowServices(ScriptWindowServices& s)
{
    if (!s.FrameWindow) s.FrameWindow = NoFrame;
    if (!s.RegisterWindowClass) s.RegisterWindowClass = RegisterNoClass;
    if (!s.SharedPopupMenu) s.SharedPopupMenu = NoMenu;
    if (!s.TrackPopupMenu) s.TrackPopupMenu = TrackThePopupMenu;
    if (!s.UpdateFormatToolbar) s.UpdateFormatToolbar = ShowNoFormat;
    if (!s.RunFileDialog) s.RunFileDialog = NoFileDialog;
    if (!s.ChooseFontDialog) s.ChooseFontDialog = NoFontDialog;
    if (!s.OpenWebLink) s.OpenWebLink = NoWebLink;
    if (!s.SetStatusText) s.SetStatusText = NoStatusText;
    if (!s.PaneProportions) s.PaneProportions = OwnProportions;
    if (!s.WindowPlacement) s.WindowPlacement = OwnPlacement;
    if (!s.Maximised) s.Maximised = OwnMaximised;
    if (!s.ScriptsFolder) s.ScriptsFolder = OwnFolder;
}

// Initialised at compile time with working defaults, so the services can be called before the
// program has set its own.
constinit ServiceRecord<ScriptWindowServices> gServicesRecord(
    {NoFrame, RegisterNoClass, NoMenu, TrackThePopupMenu, ShowNoFormat, NoFileDialog, NoFontDialog, NoWebLink,
     NoStatusText, OwnProportions, OwnPlacement, OwnMaximised, OwnFolder},
    CompleteScriptWindowServices);
// Bound once to the record's contents; a later SetScriptWindowServices is seen here only because
// the record is changed in place.
constinit const ScriptWindowServices& gServices = gServicesRecord.Get();

// --- the window's state ----------------------------------------------------------

struct WindowState {
    HWND window = nullptr;
    HWND frame = nullptr;
    HWND panes[5] = {}; // by ScriptPane; 0 unused
    HWND splitters[4] = {}; // by ScriptSplitter; 0 unused
    int32_t splitter = 4;  // S
    int32_t caption = kPaneCaptionHeight; // T
    // The x of the left splitter, and so the width of the file list column without the splitter.
    int32_t left = 0;      // X1
    // Measured from the right edge of the client area to the left edge of the right splitter, so
    // this width includes the splitter.
    int32_t right = 0;     // X2
    // A y in client coordinates, counted from the top of the window and not from below the button
    // band.
    int32_t middle = 0;    // Y
    bool dragging = false;
    // Where on the splitter the pointer stood at the button press; 0 once the first move has been
    // made.
    int32_t reference = 0;
};
WindowState gWindow;

// a x b / 100, rounded to the nearest, halves away from zero.
int32_t PercentOf(int32_t length, uint32_t percent)
{
    // Multiplied in 64 bits, since a length times a percentage can pass the 32-bit range.
    const int64_t product = static_cast<int64_t>(length) * static_cast<int64_t>(percent);
    // For example 25 percent of 810 is 20250 / 100; adding 50 first gives 20300 / 100 = 203, the
    // half rounded up.
    const int64_t rounded = product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

// The screen's scaling in percent: 96 dpi gives 100, 120 dpi gives 125. The splitter width of 4
// then becomes 5. Without a usable dpi it falls back to 100.
int32_t ScalePercent()
{
    const int32_t dpi = GetScreenDeviceCaps(LOGPIXELSX);
    return dpi > 0 ? MulDiv(100, dpi, kBaseDpi) : 100;
}

RECT ClientOf(HWND window)
{
    RECT client{};
    if (window != nullptr) GetClientRect(window, &client);
    return client;
}

// A control inside the pane counts as well, because the keyboard may be on a child of the pane and
// not on the pane itself.
bool HoldsFocus(HWND pane)
{
    if (pane == nullptr) return false;
    HWND focus = GetFocus();
    return focus != nullptr && (focus == pane || IsChild(pane, focus));
}

HWND MenuButtonOf(int32_t pane)
{
    if (gWindow.window == nullptr) return nullptr;
    if (pane == kEditorPane) return GetDlgItem(gWindow.window, kEditorMenuButton);
    if (pane == kConsolePane) return GetDlgItem(gWindow.window, kConsoleMenuButton);
    return nullptr;
}

// The y is that of the pane itself; its caption is drawn above it on the parent, so the caller has
// to leave gWindow.caption free there. Negative sizes, which a very small window produces, become
// 0.
void PlacePane(int32_t pane, int32_t x, int32_t y, int32_t width, int32_t height)
{
    HWND w = gWindow.panes[pane];
    if (w == nullptr) return;
    // Moved without a repaint; LayoutScriptPanes repaints everything once at its end when asked
    // to.
    MoveWindow(w, x, y, std::max(0, width), std::max(0, height), FALSE);
    cmdDrawWindowTitle(gWindow.window, w, nullptr, gWindow.caption, HoldsFocus(w) ? 1 : 0);
    // The button sits at the right end of the caption: for a pane at x 100, y 60 and width 300
    // with a caption of 20, it goes to (380, 42).
    if (HWND button = MenuButtonOf(pane))
        SetWindowPos(button, nullptr, x + width - gWindow.caption, y - gWindow.caption + 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tells which panes change size when the given splitter moves, so a drag leaves the others alone.
// A value that names no splitter, such as 0, selects them all.
bool Borders(int32_t which, int32_t pane)
{
    switch (which) {
    case kLeftSplitter: return pane == kFileListPane || pane == kEditorPane || pane == kConsolePane;
    case kHorizontalSplitter: return pane == kEditorPane || pane == kConsolePane;
    case kRightSplitter: return pane == kEditorPane || pane == kConsolePane || pane == kWorkspacePane;
    default: return true;
    }
}

// --- creation ----------------------------------------------------------------------

HWND CreateSplitter(HWND window, std::u16string_view className, int32_t kind)
{
    // Copied into a string because CreateWindowExW needs a terminating zero, which a view does not
    // promise.
    const std::u16string name(className);
    HWND splitter = CreateWindowExW(0, name.c_str(), u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                    0, 0, 0, 0, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // ScriptSplitterProc serves all the splitters and reads its kind, and with it the direction of
    // the drag, from here.
    if (splitter != nullptr) SetWindowLongPtrW(splitter, GWLP_USERDATA, kind);
    return splitter;
}

void NamePane(int32_t pane, HWND w)
{
    gWindow.panes[pane] = w;
    if (w != nullptr) SetWindowLongPtrW(w, GWLP_USERDATA, pane);
}

LRESULT OnCreate(HWND window, WPARAM wParam, LPARAM lParam)
{
    gWindow.window = window;
    // Has to be known before CreateScriptToolbar runs, which sizes the pane menu buttons from it.
    gWindow.caption = cmdGetTitleBarHeight(window);
    gWindow.splitter = 4 * ScalePercent() / 100;
    // Splitters and panes get their real places only from the first WM_SIZE, so the sizes used
    // here do not matter.
    gWindow.splitters[kLeftSplitter] = CreateSplitter(window, kVerticalSplitterClass, kLeftSplitter);
    gWindow.splitters[kHorizontalSplitter] = CreateSplitter(window, kHorizontalSplitterClass, kHorizontalSplitter);
    gWindow.splitters[kRightSplitter] = CreateSplitter(window, kVerticalSplitterClass, kRightSplitter);
    NamePane(kFileListPane, CreateScriptFileList(window, WideView(kFileListTitle)));
    NamePane(kEditorPane, CreateScriptEditor(window, WideView(kEditorTitle)));
    NamePane(kConsolePane, CreateConsoleWindow(window, WideView(kConsoleTitle)));
    NamePane(kWorkspacePane, CreateWorkspaceListView(window, WideView(kWorkspaceTitle)));
    // Variables outlive the window: those made while it was closed have no row, and older ones
    // still carry an identifier of the former list view. Each gets its current one here.
    FillWorkspaceList();
    CreateScriptToolbar(window);
    return DefMDIChildProcW(window, WM_CREATE, wParam, lParam);
}

// The state is noted in the settings, so the window can be opened maximised next time.
// DefMDIChildProcW still has to see the message, as it keeps the MDI child's own bookkeeping.
void OnSize(HWND window, WPARAM kind, LPARAM lParam)
{
    *gServices.Maximised() = kind == SIZE_MAXIMIZED ? 1 : 0;
    // Positions are worked out anew from the percentages, so the panes keep their shares. A
    // minimised window has no useful client size and is skipped.
    if (kind != SIZE_MINIMIZED) LayoutScriptPanesFromProportions();
    DefMDIChildProcW(window, WM_SIZE, kind, lParam);
}

void OnSetFocus(HWND window)
{
    // Back to the pane control that had the keyboard last, so that the
    // frame's edit commands (sent to the focus) reach it.
    HWND target = LastFocusedScriptControl;
    // The remembered control may have been destroyed or belong to another window. The editor is
    // then tried, and after it the first child, whatever it is.
    if (target == nullptr || !IsWindow(target) || !IsChild(window, target)) target = ScriptEditorControl();
    if (target == nullptr) target = GetWindow(window, GW_CHILD);
    if (target != nullptr) SetFocus(target);
    SetLastActiveWindow(window);
}

void OnPaint(HWND window)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (dc != nullptr) {
        // The captions are painted on this window, above the panes, so they have to be redrawn
        // here and not by the panes.
        for (int32_t pane = kFileListPane; pane <= kWorkspacePane; ++pane)
            if (HWND w = gWindow.panes[pane]) cmdDrawWindowTitle(window, w, dc, gWindow.caption, HoldsFocus(w) ? 1 : 0);
    }
    EndPaint(window, &ps);
}

LRESULT OnNotify(const NMHDR* header)
{
    if (header == nullptr) return 0;
    if (header->hwndFrom == gWindow.panes[kEditorPane]) {
        // This notice comes before the tab changes, so the text is stored under the script being
        // left; TCN_SELCHANGE follows with the new tab selected. The 0 returned lets the change go
        // ahead.
        if (header->code == TCN_SELCHANGING) StoreEditorText();
        else if (header->code == TCN_SELCHANGE) OnScriptTabChanged();
        return 0;
    }
    if (header->hwndFrom != gWindow.panes[kFileListPane]) return 0;
    switch (header->code) {
    case static_cast<UINT>(NM_RCLICK):
        ShowScriptPaneMenu(kFileListPane, true, header->hwndFrom, header->hwndFrom, 0);
        return 0;
    case static_cast<UINT>(NM_DBLCLK):
        OpenListedScript(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
        return 0;
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) DeleteSelectedScripts();
        return 0;
    case LVN_DELETEITEM:
        // The value attached to a row is released with the row, whichever way the row goes.
        FreeScriptFileItem(reinterpret_cast<const NMLISTVIEW*>(header)->lParam);
        return 0;
    // Answering TRUE would suppress the notices for the single rows, and the values freed above
    // would then stay allocated.
    case LVN_DELETEALLITEMS:
        // Every row is then told on its own.
        return 0;
    default:
        return 0;
    }
}

// The focus and the receiver of the command are separate because they differ for the console: its
// input line gets the keyboard, while the pane gets the command.
void PaneMenuUnderButton(int32_t kind, int32_t buttonId, HWND focus, HWND target)
{
    if (focus != nullptr) SetFocus(focus);
    ShowScriptPaneMenu(kind, false, GetDlgItem(gWindow.window, buttonId), target, 0);
}

void OnCommand(WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case kOpenScriptButton: AskOpenScript(); break;
    case kSaveScriptButton: SaveScript(nullptr, false); break;
    case kRunScriptButton: RunCurrentScript(); break;
    case kStopScriptButton: RequestScriptStop(); break;
    case kScriptHelpButton: gServices.OpenWebLink(kScriptHelpLink); break;
    case kFileListMenuButton:
        PaneMenuUnderButton(kFileListPane, kFileListMenuButton, gWindow.panes[kFileListPane],
                            gWindow.panes[kFileListPane]);
        break;
    case kEditorMenuButton:
        PaneMenuUnderButton(kEditorPane, kEditorMenuButton, gWindow.panes[kEditorPane], gWindow.panes[kEditorPane]);
        break;
    case kConsoleMenuButton:
        PaneMenuUnderButton(kConsolePane, kConsoleMenuButton, ConsoleInputLine(), gWindow.panes[kConsolePane]);
        break;
    case kWorkspaceMenuButton:
        PaneMenuUnderButton(kWorkspacePane, kWorkspaceMenuButton, gWindow.panes[kWorkspacePane],
                            gWindow.panes[kWorkspacePane]);
        break;
    default:
        break;
    }
}

void OnMenuCommand(WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case kShowFontCommand: ShowScriptFontOnToolbar(); break;
    case kSmallerFontCommand: StepScriptFontSize(-1); break;
    case kLargerFontCommand: StepScriptFontSize(1); break;
    case kFontDialogCommand: ChooseScriptFont(); break;
    default: break;
    }
}

// Checks the handle before use, as the control may have been destroyed since it had the keyboard.
HWND LastFocusedControl()
{
    HWND target = LastFocusedScriptControl;
    return target != nullptr && IsWindow(target) ? target : nullptr;
}

// Leaves the keyboard where it is, unlike SendToLastFocused, so a mere enquiry about a command
// does not move it. Without a control the answer is 0.
LRESULT AskLastFocused(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND target = LastFocusedControl();
    return target != nullptr ? SendMessageW(target, message, wParam, lParam) : 0;
}

LRESULT SendToLastFocused(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND target = LastFocusedControl();
    if (target == nullptr) return 0;
    // The control gets the keyboard back first, so the command acts where the user will go on
    // typing.
    SetFocus(target);
    return SendMessageW(target, message, wParam, lParam);
}

void OnClose(HWND window)
{
    // A refusal, reported as false, keeps the window open with nothing destroyed.
    if (!CloseAllScripts(true, true)) return;
    WINDOWPLACEMENT* placement = gServices.WindowPlacement();
    placement->length = sizeof(WINDOWPLACEMENT);
    // Read while the window still exists. A length of 0 marks the placement as absent, which is
    // what HandleScriptWindowCommand tests for.
    if (!GetWindowPlacement(window, placement)) placement->length = 0;
    DestroyWindow(window);
}

void OnDestroyed()
{
    if (gWindow.frame != nullptr && IsWindow(gWindow.frame))
        SendMessageW(gWindow.frame, kScriptChildActivatedMessage, 0, 0);
    // The children are already gone by now, so a remembered pane control fails the test and is
    // dropped.
    if (LastFocusedScriptControl != nullptr && !IsWindow(LastFocusedScriptControl)) LastFocusedScriptControl = nullptr;
    const HWND frame = gWindow.frame;
    // Clearing the handles makes the layout, menu and button functions do nothing until the window
    // is opened again. The frame outlives this window and is carried over.
    gWindow = WindowState{};
    gWindow.frame = frame;
}

// Windows sends the colour change to top-level windows only, so the panes learn of it through this
// relay. Only direct children are reached.
void ForwardToChildren(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, message, wParam, lParam);
}

// --- the font ------------------------------------------------------------------------

LOGFONTW SettingAsLogFont()
{
    LOGFONTW font{};
    StoredFontToLogFont(ScriptFontSetting(), font);
    return font;
}

void PutFormatButtons()
{
    const StoredFont& setting = ScriptFontSetting();
    gServices.UpdateFormatToolbar(3, WideView(setting.face), setting.points);
}

// --- the splitters ---------------------------------------------------------------

int32_t PointerCoordinate(int32_t kind, LPARAM lParam)
{
    return kind == kHorizontalSplitter ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// The delta is in pixels along the splitter's direction of travel. The new place is held within
// its limits before the layout, and the percentages stay as they are until StoreSplitter.
void MoveSplitter(int32_t kind, int32_t delta)
{
    const RECT client = ClientOf(gWindow.window);
    const int32_t w = client.right, h = client.bottom;
    const int32_t s = gWindow.splitter;
    switch (kind) {
    // The lower limit is applied last and so wins in a narrow window. With a client 800 wide, a
    // right column of 200 and a splitter of 4, the left column can reach 800 - 200 - 4 - 50 = 546.
    case kLeftSplitter:
        // Not past the middle column's 50 pixels, and never below 50.
        gWindow.left = std::max(kMinimumPaneSize,
                                std::min(gWindow.left + delta, w - gWindow.right - s - kMinimumPaneSize));
        break;
    case kHorizontalSplitter:
        gWindow.middle = std::max(kMinimumPaneSize, std::min(gWindow.middle + delta, h - kMinimumPaneSize));
        break;
    // The delta is subtracted because this width is counted from the right edge: moving the
    // pointer to the right makes the column narrower.
    case kRightSplitter:
        gWindow.right = std::max(kMinimumPaneSize,
                                 std::min(gWindow.right - delta, w - gWindow.left - s - kMinimumPaneSize));
        break;
    default:
        return;
    }
    // Passing the kind limits the work to the panes beside that splitter.
    LayoutScriptPanes(true, kind);
}

// Called when a drag ends. Only the percentage of the moved splitter is replaced, so the others do
// not pick up rounding errors. An empty client area leaves the old value.
void StoreSplitter(int32_t kind)
{
    const RECT client = ClientOf(gWindow.window);
    uint32_t* proportions = gServices.PaneProportions();
    uint32_t value = 0;
    switch (kind) {
    case kLeftSplitter:
        if (client.bottom > 0 && ProportionOf(gWindow.left, client.right, value)) proportions[0] = value;
        break;
    case kHorizontalSplitter:
        if (client.right > 0 && ProportionOf(gWindow.middle, client.bottom, value)) proportions[1] = value;
        break;
    case kRightSplitter:
        if (client.bottom > 0 && ProportionOf(gWindow.right, client.right, value)) proportions[2] = value;
        break;
    default:
        break;
    }
}

// --- the pane menu buttons ----------------------------------------------------------

COLORREF Lowered(COLORREF c, int by)
{
    // Stops at 0 so that a dark channel does not wrap round: lowered by 6, 255 becomes 249 and 3
    // becomes 0.
    auto d = [by](int v) { return std::max(0, v - by); };
    return RGB(d(GetRValue(c)), d(GetGValue(c)), d(GetBValue(c)));
}

} // namespace

// --- the services --------------------------------------------------------------------

void SetScriptWindowServices(const ScriptWindowServices& services) { gServicesRecord.Set(services); }
bool IsScriptWindowServicesFilled() { return gServicesRecord.IsFilled(); }
const ScriptWindowServices& GetScriptWindowServices() { return gServicesRecord.Get(); }

// --- opening ------------------------------------------------------------------------------

bool HandleScriptWindowCommand(HWND frame)
{
    // Noted on each call, as the activation and destruction messages are sent to this handle.
    gWindow.frame = frame;
    HWND client = GetDocumentMdiClient();
    // There is one script window: a second command restores it if it is minimised and brings it to
    // the front instead of creating another.
    if (gWindow.window != nullptr && IsWindow(gWindow.window)) {
        if (IsIconic(gWindow.window)) ShowWindow(gWindow.window, SW_RESTORE);
        if (client != nullptr) SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(gWindow.window), 0);
        BringWindowToTop(gWindow.window);
        return true;
    }
    // The classes are registered at every opening, so the service has to answer true for a class
    // that already exists, or the window could not be opened a second time.
    if (!gServices.RegisterWindowClass(WideView(kScriptWindowClass), ScriptWindowProc,
                                       GetSysColorBrush(COLOR_BTNFACE), IDC_ARROW) ||
        !gServices.RegisterWindowClass(WideView(kVerticalSplitterClass), ScriptSplitterProc,
                                       GetSysColorBrush(COLOR_BTNFACE), IDC_SIZEWE) ||
        !gServices.RegisterWindowClass(WideView(kHorizontalSplitterClass), ScriptSplitterProc,
                                       GetSysColorBrush(COLOR_BTNFACE), IDC_SIZENS)) {
        ShowErrorMessage(frame, kWindowNotCreatedMessage);
        return false;
    }
    if (client == nullptr) return false;
    // Folder and font are made ready first, because the panes are built while CreateWindowExW is
    // still running.
    PrepareScriptWindow();
    const WINDOWPLACEMENT* placement = gServices.WindowPlacement();
    const bool maximised = *gServices.Maximised() != 0;
    ChildPlacement place{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    // A length of 0 means that no placement was stored, and Windows then chooses the place.
    // Otherwise the stored edges become a position and a size: left 100 and right 700 give a width
    // of 600.
    if (placement->length != 0) {
        const RECT& r = placement->rcNormalPosition;
        place = FitChildWindowRect(client, false, 8, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    NameString title;
    LoadUiString(IDS_SCRIPT_WINDOW_TITLE, title);
    const std::u16string className(kScriptWindowClass);
    HWND window = CreateWindowExW(WS_EX_MDICHILD, className.c_str(), title.data(),
                                  WS_CLIPCHILDREN | (maximised ? WS_MAXIMIZE : 0), place.x, place.y, place.width,
                                  place.height, client, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        ShowErrorMessage(frame, kWindowClassNotRegisteredMessage);
        return false;
    }
    ShowWindow(window, maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(window);
    // Showing and updating the window handles messages, during which it may be closed again; hence
    // the test here and in the result.
    if (IsWindow(window) && ScriptEditorControl() != nullptr) SetFocus(ScriptEditorControl());
    return IsWindow(window) != 0;
}

void PrepareScriptWindow()
{
    // A view of the settings' own buffer: what is written to it below becomes the stored folder.
    WideSpan folder = ScriptsFolder();
    if (folder.length() == 0) {
        WCHAR documents[kPathCapacity + 1] = {};
        if (GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(documents)) && documents[0] != 0) {
            EnsureTrailingBackslash(WideSpan(documents));
            // Both parts are measured together before anything is written, because a path cut to
            // fit would name a different folder. If it does not fit, the setting stays empty and
            // no folder is made.
            if (WideView(documents).length() + kScriptsSubfolder.size() <= kPathCapacity) {
                CopyString(folder, WideView(documents));
                AppendString(folder, WideView(kScriptsSubfolder));
            }
        }
    } else {
        // Gives a stored folder the same form as the default one, which ends in a backslash.
        EnsureTrailingBackslash(folder);
    }
    if (folder.length() > 0) CreateFolderPath(WideView(folder));
    RecreateScriptFont();
}

WideSpan ScriptsFolder() { return gServices.ScriptsFolder(); }

HWND ScriptWindow() { return gWindow.window; }

// Dialogs belong to the script window while it exists and to the program's frame otherwise.
HWND ScriptDialogOwner()
{
    if (gWindow.window != nullptr) return gWindow.window;
    return gServices.FrameWindow();
}

HWND ScriptFileListPane() { return gWindow.panes[kFileListPane]; }
HWND ScriptEditorPane() { return gWindow.panes[kEditorPane]; }

// --- layout ------------------------------------------------------------------------------------

ScriptLayout CurrentScriptLayout()
{
    return {gWindow.splitter, gWindow.caption, gWindow.left, gWindow.right, gWindow.middle};
}

// The inverse step to PercentOf: a place in pixels becomes a whole percentage between 0 and 100.
// False, with the proportion untouched, when the length is not positive.
bool ProportionOf(int32_t place, int32_t length, uint32_t& proportion)
{
    if (length <= 0) return false;
    const int64_t scaled = 100 * static_cast<int64_t>(place);
    // Doubling both sides lets the half be added in whole numbers: 1 of 200 gives (200 + 200) /
    // 400 = 1, so 0.5 rounds up.
    const int64_t rounded = scaled >= 0 ? (2 * scaled + length) / (2 * static_cast<int64_t>(length))
                                        : -((-2 * scaled + length) / (2 * static_cast<int64_t>(length)));
    proportion = static_cast<uint32_t>(std::clamp<int64_t>(rounded, 0, 100));
    return true;
}

void LayoutScriptPanesFromProportions()
{
    if (gWindow.window == nullptr) return;
    const RECT client = ClientOf(gWindow.window);
    const int32_t w = client.right, h = client.bottom;
    // In a client area too small to divide, the last positions are kept instead of collapsing the
    // panes.
    if (w < kMinimumPaneSize || h < kButtonBandHeight) return;
    const uint32_t* proportions = gServices.PaneProportions();
    // With 25, 50 and 25 on a client area of 800 by 600, both side columns are 200 wide and the
    // horizontal splitter lies at 300 plus half the button band.
    gWindow.left = PercentOf(w, proportions[0]);
    gWindow.right = PercentOf(w, proportions[2]);
    gWindow.middle = PercentOf(h, proportions[1]) + kButtonBandHeight / 2;
    LayoutScriptPanes(true, 0);
}

// Applies the positions in gWindow without changing them. The splitters are all placed each time;
// the panes only where they border on the given one, with 0 meaning all.
void LayoutScriptPanes(bool redraw, int32_t which)
{
    HWND window = gWindow.window;
    if (window == nullptr) return;
    // Drawing is held back while the children move, so the steps in between do not flicker. It has
    // to be switched on again below, or the window would stay unpainted.
    if (redraw) SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    const RECT client = ClientOf(window);
    const int32_t w = client.right, h = client.bottom;
    const int32_t s = gWindow.splitter, t = gWindow.caption, m = kButtonBandHeight;
    const int32_t x1 = gWindow.left, x2 = gWindow.right, y = gWindow.middle;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (HWND left = gWindow.splitters[kLeftSplitter]) SetWindowPos(left, nullptr, x1, m, s, std::max(0, h - m), flags);
    if (HWND across = gWindow.splitters[kHorizontalSplitter])
        SetWindowPos(across, nullptr, x1 + s, y - 1, std::max(0, w - x1 - x2), s, flags);
    if (HWND right = gWindow.splitters[kRightSplitter])
        SetWindowPos(right, nullptr, w - x2, m, s, std::max(0, h - m), flags);

    // Below the button band and half a splitter there has to be room for the caption, which the
    // parent paints above the pane.
    const int32_t top = m + s / 2 + t;
    const int32_t middleX = x1 + s + 1;
    // With a width of 800, both columns at 200 and a splitter of 4, the middle starts at 205 and
    // is 394 wide. It ends at 599, one pixel before the right splitter at 600.
    const int32_t middleWidth = w - x1 - x2 - s - 2;
    if (Borders(which, kFileListPane)) PlacePane(kFileListPane, s / 2 + 1, top, x1 - s / 2 - 2, h - top - s / 2);
    if (Borders(which, kEditorPane)) PlacePane(kEditorPane, middleX, top, middleWidth, y - t - s - m);
    // The caption of the console lies below the horizontal splitter, so the pane starts a splitter
    // width and a caption height below the middle.
    if (Borders(which, kConsolePane)) {
        const int32_t extra = gWindow.panes[kEditorPane] == nullptr ? s / 2 : 0;
        PlacePane(kConsolePane, middleX, y + s + t, middleWidth, h - y - 2 * s - t + 1 + extra);
    }
    if (Borders(which, kWorkspacePane))
        PlacePane(kWorkspacePane, w - x2 + s + 1, top, x2 - s - s / 2 - 2, h - top - s / 2);
    if (redraw) {
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        // Switching drawing on does not repaint by itself, and the panes were moved without
        // repainting, so everything is invalidated once, children included.
        RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

// --- the button row -------------------------------------------------------------------------

void CreateScriptToolbar(HWND window)
{
    int32_t iconWidth = 16, iconHeight = 16;
    GetIconSize(iconWidth, iconHeight);
    // With icons 16 wide a button is 24 wide, and the row stands at x 2, 26, 62, 86 and 122.
    const int32_t b = iconWidth + kIconButtonMargin;
    const int32_t m = kButtonBandHeight;
    // Centred on the band, so that the icons sit inside it.
    const int32_t top = (m - b) / 2;
    struct Button {
        int32_t id;
        int32_t x;
        int32_t icon;
    };
    const int32_t x0 = kButtonRowLeft;
    const Button buttons[] = {
        {kOpenScriptButton, x0, 1},
        {kSaveScriptButton, x0 + b, 2},
        {kRunScriptButton, x0 + 2 * b + 12, 28},
        {kStopScriptButton, x0 + 3 * b + 12, 29},
        {kScriptHelpButton, x0 + 4 * b + 24, 25},
    };
    for (const Button& button : buttons) {
        CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, button.x, top, b, b,
                        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), GetModuleHandleW(nullptr),
                        nullptr);
        InitHoverButton(window, button.icon, button.id, kPushButtonKind);
    }
    // The lines stand in the middle of the 12-pixel gaps between the groups: at x 56 and 116 for
    // buttons 24 wide.
    for (const int32_t x : {x0 + 2 * b + 6, x0 + 4 * b + 18})
        CreateWindowExW(0, WC_STATICW, u"", WS_CHILD | WS_VISIBLE | SS_ETCHEDVERT, x, 2, kSeparatorWidth, m - 2,
                        window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Nothing runs yet; EnableScriptStopButton switches it on for a run.
    EnableWindow(GetDlgItem(window, kStopScriptButton), FALSE);
    const int32_t t = gWindow.caption;
    // Created at (0, 0), since their place depends on the pane: PlacePane moves them into the
    // captions. The lower limit of 1 keeps the size valid for a very low caption.
    for (const int32_t id : {kEditorMenuButton, kConsoleMenuButton}) {
        CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, std::max(1, t - 4),
                        std::max(1, t - 5), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
        InitHoverButton(window, kPaneMenuIcon, id, kPushButtonKind);
    }
}

void EnableScriptStopButton(bool enable)
{
    // The window may have been closed by the time a run reports its start or end.
    if (gWindow.window == nullptr) return;
    if (HWND stop = GetDlgItem(gWindow.window, kStopScriptButton)) EnableWindow(stop, enable ? TRUE : FALSE);
    // A run's last output waits in the console until its pane is next
    // asked anything: the repaint at the end of the run puts it in.
    if (!enable) {
        if (HWND output = ConsoleOutputPane()) InvalidateRect(output, nullptr, FALSE);
    }
}

// Clicks inside a pane go to the pane itself, so what arrives here are clicks on the captions and
// the space around them. A click outside all panes changes nothing.
void FocusClickedPane(HWND window, POINT at)
{
    for (int32_t pane = kFileListPane; pane <= kWorkspacePane; ++pane) {
        HWND w = gWindow.panes[pane];
        if (w == nullptr) continue;
        RECT r{};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        // The caption is counted as part of its pane, although it lies above the pane's window.
        r.top -= gWindow.caption;
        if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) continue;
        // The console takes its typing in the input line, so the keyboard goes there and not to
        // the pane.
        if (pane == kConsolePane) FocusConsoleInput();
        else SetFocus(w);
        return;
    }
}

void ShowScriptPaneMenu(int32_t kind, bool atCursor, HWND anchor, HWND target, LPARAM data)
{
    // One menu is shared and reused: its old entries are deleted before the new ones go in, so it
    // must not be open elsewhere at the time.
    HMENU menu = gServices.SharedPopupMenu();
    if (menu == nullptr || gWindow.window == nullptr) return;
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    auto add = [menu](uint32_t textId, uint32_t command, bool enabled) {
        NameString text;
        LoadUiString(textId, text);
        AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), command, text.data());
    };
    switch (kind) {
    case kFileListPane: {
        // Without a selection the entries still appear but are greyed.
        const bool selected = SelectedScriptFileCount() > 0;
        add(IDS_SCRIPT_MENU_OPEN, kOpenScriptFilesCommand, selected);
        add(IDS_SCRIPT_MENU_DELETE, kDeleteScriptFilesCommand, selected);
        break;
    }
    case kEditorPane: add(IDS_SCRIPT_MENU_CLOSE_ALL, kCloseAllScriptsCommand, true); break;
    case kConsolePane: add(IDS_SCRIPT_MENU_CLEAR, kClearConsoleCommand, true); break;
    // A pane without commands of its own shows no menu at all.
    default: return;
    }
    POINT at{};
    UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
    if (atCursor || anchor == nullptr) {
        GetCursorPos(&at);
        flags |= TPM_LEFTALIGN;
    } else {
        RECT r{};
        GetWindowRect(anchor, &r);
        // Under the button, with the right edge of the menu 8 pixels beyond that of the button.
        at = {r.right + 8, r.bottom};
        flags |= TPM_RIGHTALIGN;
    }
    // With TPM_RETURNCMD the choice comes back as the result and no WM_COMMAND is sent; 0 means
    // that the menu was dismissed. The target is tested afterwards because it may vanish while the
    // menu is open.
    const int32_t command = gServices.TrackPopupMenu(menu, flags, at.x, at.y, gWindow.window);
    if (command != 0 && target != nullptr && IsWindow(target))
        SendMessageW(target, kScriptMenuCommandMessage, static_cast<WPARAM>(command), data);
}

void DrawScriptWindowButton(HWND window, const DRAWITEMSTRUCT* item)
{
    if (item == nullptr) return;
    const auto id = static_cast<int32_t>(item->CtlID);
    // Only the pane menu buttons are painted here; the icon buttons of the row go to the common
    // drawing function.
    if (id < kFileListMenuButton || id > kLastPaneMenuButton) {
        DrawOwnerDrawnButton(window, item);
        return;
    }
    const IconButtonRecord* record = FindIconButtonRecord(item->hwndItem);
    const bool hot = record != nullptr && record->hover.hot != 0;
    const bool held = record != nullptr && record->hover.checked != 0;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    RECT box = item->rcItem;
    COLORREF pen = GetSysColor(COLOR_ACTIVECAPTION);
    COLORREF fill = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (hot) {
        if (pressed || held) fill = Lowered(fill, 6);
    } else if (!(!disabled && (pressed || held))) {
        // At rest the button looks flat: one colour for frame and fill, with the box widened by a
        // pixel on each side so that the frame falls outside the button.
        pen = fill = GetSysColor(COLOR_INACTIVEBORDER);
        box = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    }
    HDC dc = item->hDC;
    HPEN framePen = CreatePen(PS_SOLID, 1, pen);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(dc, framePen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    // The old objects go back in first, because a pen or brush still selected into a device
    // context cannot be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(framePen);
    const int32_t w = item->rcItem.right - item->rcItem.left;
    const int32_t h = item->rcItem.bottom - item->rcItem.top;
    const int32_t x0 = item->rcItem.left, y0 = item->rcItem.top;
    Gdiplus::Graphics graphics(dc);
    const Gdiplus::Color mark(92, 92, 92);
    Gdiplus::Pen line(mark, 1.0f);
    // The mark scales with the button: at 20 by 20 the line runs from (5, 6) to (15, 6), and the
    // triangle below it has its corners at (5, 10), (15, 10) and (10, 15).
    graphics.DrawLine(&line, x0 + w / 4, y0 + h / 3, x0 + 3 * w / 4, y0 + h / 3);
    Gdiplus::SolidBrush triangleBrush(mark);
    const Gdiplus::Point triangle[] = {{x0 + w / 4, y0 + h / 2}, {x0 + 3 * w / 4, y0 + h / 2},
                                       {x0 + w / 2, y0 + h - h / 5 - 1}};
    graphics.FillPolygon(&triangleBrush, triangle, 3);
}

// --- the font --------------------------------------------------------------------------------

void ApplyScriptFontToControl(HWND control)
{
    if (control == nullptr) return;
    if (ScriptFont == nullptr) RecreateScriptFont();
    const LOGFONTW font = SettingAsLogFont();
    // The user's selection is put aside, as the whole text is selected for the change, and is
    // restored once the format is set.
    CHARRANGE kept{};
    SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    SendMessageW(control, EM_SETSEL, 0, -1);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    // Only face, size and character set are replaced; colours and other attributes of the text
    // stay as they are.
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
    HDC dc = GetDC(control);
    const int32_t dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : kBaseDpi;
    if (dc != nullptr) ReleaseDC(control, dc);
    // A negative height is a character height and a positive one a cell height; the sign is
    // dropped and the amount converted the same way.
    const int32_t height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    // The control wants twips, 1440 to the inch: 16 pixels at 96 dpi are 240 twips, or 12 points.
    format.yHeight = MulDiv(1440, height, dpi > 0 ? dpi : kBaseDpi);
    format.bCharSet = font.lfCharSet;
    format.bPitchAndFamily = font.lfPitchAndFamily;
    CopyString(WideSpan(format.szFaceName), WideView(font.lfFaceName));
    SendMessageW(control, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ScriptFont), TRUE);
}

void ApplyScriptFont()
{
    // The font has to be made before the controls are handled, since they are sent its handle.
    RecreateScriptFont();
    ApplyScriptFontToControl(ScriptEditorControl());
    ApplyScriptFontToControl(ConsoleInputLine());
    ApplyScriptFontToControl(ConsoleOutputPane());
}

void StepScriptFontSize(int32_t delta)
{
    LOGFONTW font = SettingAsLogFont();
    // Setting and controls are touched only when the step gave a new size. The toolbar is
    // refreshed either way, so it shows the size in force.
    if (ClampFontSizePoints(gWindow.window, delta, font.lfHeight)) {
        LogFontToStoredFont(font, ScriptFontSetting());
        ApplyScriptFont();
    }
    ShowScriptFontOnToolbar();
}

// The meaning of the value depends on the command: a pointer to a zero-terminated face name, or
// the size in points itself. Any other command is ignored.
void SetScriptFontFromToolbar(uint32_t command, LPARAM value)
{
    StoredFont& setting = ScriptFontSetting();
    if (command == kToolbarFaceCommand) {
        const auto* face = reinterpret_cast<const WCHAR*>(value);
        if (face == nullptr) return;
        WCHAR cut[kFaceUnits + 1] = {};
        CopyString(WideSpan(cut), WideView(std::u16string_view(face).substr(0, kFaceUnits)));
        // An empty name is refused, so the setting keeps the face it had.
        if (cut[0] == 0) return;
        std::fill(std::begin(setting.face), std::end(setting.face), WCHAR{0});
        std::copy(std::begin(cut), std::end(cut), std::begin(setting.face));
    } else if (command == kToolbarSizeCommand) {
        const auto points = static_cast<int32_t>(value);
        if (points <= 0) return;
        setting.points = points;
    } else {
        return;
    }
    ApplyScriptFont();
    ShowScriptFontOnToolbar();
}

void ChooseScriptFont()
{
    StoredFont& setting = ScriptFontSetting();
    // Kept so that a cancelled dialog leaves the size as it was, even if the setting changed in
    // the meantime.
    const int32_t points = setting.points;
    LOGFONTW font = SettingAsLogFont();
    if (!gServices.ChooseFontDialog(font)) {
        setting.points = points;
        return;
    }
    LogFontToStoredFont(font, setting);
    ApplyScriptFont();
    ShowScriptFontOnToolbar();
}

void ShowScriptFontOnToolbar() { PutFormatButtons(); }

// --- window procedures ---------------------------------------------------------------------------

LRESULT CALLBACK ScriptWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(window, wParam, lParam);
    case WM_SIZE: OnSize(window, wParam, lParam); return 0;
    case WM_SETFOCUS: OnSetFocus(window); return 0;
    case WM_MDIACTIVATE: {
        // Both the window losing and the one gaining activation get this message; lParam names the
        // one gaining it, so the frame is told 1 or 0 accordingly.
        const bool activated = reinterpret_cast<HWND>(lParam) == window;
        if (gWindow.frame != nullptr && IsWindow(gWindow.frame))
            SendMessageW(gWindow.frame, kScriptChildActivatedMessage, activated ? 1 : 0, kScriptWindowKind);
        return DefMDIChildProcW(window, message, wParam, lParam);
    }
    case WM_PAINT: OnPaint(window); return 0;
    case WM_LBUTTONDOWN: FocusClickedPane(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_CONTEXTMENU: return 0;
    case WM_DRAWITEM: DrawScriptWindowButton(window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_SYSCOLORCHANGE: ForwardToChildren(window, message, wParam, lParam); return 0;
    case WM_NOTIFY: return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: OnCommand(wParam); return 0;
    case kScriptMenuCommandMessage: OnMenuCommand(wParam); return 0;
    case kWindowKindMessage: return kScriptWindowKind;
    case kHasTextFormatMessage: return 1;
    case kScriptFormatToolbarMessage: SetScriptFontFromToolbar(static_cast<uint32_t>(wParam), lParam); return 0;
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kUndoOperationMessage:
        return AskLastFocused(message, wParam, lParam);
    case kCanSelectAllMessage:
    case kSelectAllMessage:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        return SendToLastFocused(message, wParam, lParam);
    case WM_CLOSE: OnClose(window); return 0;
    // The scripts are closed but the window stays, and the result is not used, so this message
    // cannot hold up the closing.
    case kScriptDocumentClosingMessage: CloseAllScripts(true, false); return 0;
    case WM_NCDESTROY: {
        // The default handling comes first, as OnDestroyed clears the state. The test of the
        // handle keeps a foreign window of this class from wiping it.
        const LRESULT result = DefMDIChildProcW(window, message, wParam, lParam);
        if (window == gWindow.window) OnDestroyed();
        return result;
    }
    default: return DefMDIChildProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ScriptSplitterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto kind = static_cast<int32_t>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_LBUTTONDOWN:
        // The strip is narrow and the pointer soon leaves it; with the capture the moves keep
        // coming here.
        SetCapture(window);
        gWindow.dragging = true;
        gWindow.reference = PointerCoordinate(kind, lParam);
        return 0;
    case WM_MOUSEMOVE: {
        if (!gWindow.dragging) break;
        const int32_t at = PointerCoordinate(kind, lParam);
        if (at == gWindow.reference) return 0;
        // Coordinates are relative to the splitter, which moves along: taken hold of at 2 with the
        // pointer now at 7, it moves by 5.
        MoveSplitter(kind, at - gWindow.reference);
        // Later moves are measured from the splitter's own edge.
        gWindow.reference = 0;
        return 0;
    }
    case WM_LBUTTONUP: {
        // Read before ReleaseCapture, which sends WM_CAPTURECHANGED to this same procedure. A
        // release without a press here stores nothing.
        const bool dragged = gWindow.dragging;
        gWindow.dragging = false;
        ReleaseCapture();
        if (dragged) StoreSplitter(kind);
        return 0;
    }
    // Another window took the mouse: the drag ends where it is, and the percentages are not
    // updated.
    case WM_CAPTURECHANGED:
        gWindow.dragging = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Resets the records without destroying any window, so it belongs at start-up, before the window
// is opened.
void InitScriptWindowModule()
{
    gWindow = WindowState{};
    gOwn = OwnSettings{};
    InitScriptEditorModule();
    InitScriptFileListModule();
    InitWorkspaceListModule();
}
