/*
 * Runs modal dialogs nested on a stack and answers the messages they share. RunDialog raises the
 * depth and prepares a stack entry; while DialogBoxParamW runs, WM_INITDIALOG goes through
 * RouteCommonDialogMessage to InitDialogWindow, which fills in the entry's window, chooses a
 * corner and adds the size grip. On WM_NCDESTROY the corner goes back to the slot's place in the
 * position table. ClearDialogPositions has to run before the first placement, because a zeroed
 * table reads as remembered corners at 0, 0.
 */
#include "app/base/dialog_runner.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_layout.h"
#include "app/base/dialog_painting.h"
#include "app/base/dialog_placement.h"
#include "app/base/settings_key.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "support/dialog_helpers.h"

#include <algorithm>

OpenDialogStackRecord OpenDialogStack = {};
HWND CurrentDialogWindow = nullptr;
DialogPosition DialogPositionTable[kDialogSlots] = {};
uint8_t PlaceNextDialogAtPoint = 0;
POINT NextDialogPoint = {};
uint8_t DialogPlacedAtPoint = 0;
HWND CurrentTabPage = nullptr;

namespace {

constexpr uint32_t kDialogClosedString = 1600;
// SBS_SIZEBOXBOTTOMRIGHTALIGN puts a box of the system's standard size in the lower right corner
// of the rectangle given at creation, so AddSizeGrip passes the whole client area and computes no
// corner itself.
constexpr DWORD kSizeGripStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN;
// Serves twice for a dialog opened at a point: the smallest screen y of its top, and how far its
// bottom edge reaches below the point.
constexpr int32_t kLowestAtPoint = 60;

const DialogShellServices& Shell() { return GetDialogShellServices(); }

// A service may be left null; these wrappers then answer null, 0 or false, so their callers need
// no test of the pointer.
HWND MainWindowNow() { return Shell().MainWindow ? Shell().MainWindow() : nullptr; }
int32_t ToolbarsHeight() { return Shell().GetToolbarsHeight ? Shell().GetToolbarsHeight() : 0; }
int32_t HelpIdNow() { return Shell().CurrentHelpId ? Shell().CurrentHelpId() : 0; }
bool RightToLeft() { return Shell().RightToLeftUi && Shell().RightToLeftUi(); }

// Level 0 passes as well: when the outermost dialog closes, RunDialog reads entry 0, whose window
// stays null, and so CurrentDialogWindow becomes null.
bool Recorded(int32_t depth) { return depth >= 0 && depth < kOpenDialogLevels; }
// Slot 0 registers a dialog without remembering its position; slot -1 does neither.
bool UsedSlot(int32_t slot) { return slot >= 1 && slot < kDialogSlots; }

// FindWindowExW takes a null parent as the desktop and would search the top-level windows, so a
// null main window is answered before the call.
HWND MdiClientOf(HWND main) { return main ? FindWindowExW(main, nullptr, u"MDICLIENT", nullptr) : nullptr; }

void MoveWithoutSizing(HWND window, int32_t x, int32_t y)
{
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The corner the dialog opens at; false when a rectangle or a conversion
// cannot be had.
bool ChooseCorner(HWND main, HWND mdiClient, int32_t slot, int32_t height, int32_t& x, int32_t& y)
{
    // The point request comes before the slot's position. The dialog opens mostly above the point:
    // for a point at y 500 and a height of 300, y is 500 - 300 + 60 = 260; for a point at y 200 it
    // would be -40 and becomes 60.
    if (PlaceNextDialogAtPoint) {
        x = NextDialogPoint.x;
        y = NextDialogPoint.y - height + kLowestAtPoint;
        if (y < kLowestAtPoint) y = kLowestAtPoint;
        return true;
    }
    // The stored y leaves out the toolbars, so their present height is added: a stored 50 with
    // toolbars of 40 gives client y 90. The dialog thus keeps its distance from the toolbars when
    // their height changes between two openings.
    if (UsedSlot(slot) && DialogPositionTable[slot].x != kNoDialogPosition) {
        POINT p{DialogPositionTable[slot].x, DialogPositionTable[slot].y + ToolbarsHeight()};
        if (!ClientToScreen(main, &p)) return false;
        x = p.x;
        y = p.y;
        return true;
    }
    // With nothing remembered, x counts from the main window's client area but y from the MDI
    // client, which may begin lower down.
    POINT mainOrigin{0, 0};
    POINT clientOrigin{0, 0};
    if (!ClientToScreen(main, &mainOrigin) || !ClientToScreen(mdiClient, &clientOrigin)) return false;
    x = mainOrigin.x + 160;
    y = clientOrigin.y + 24;
    return true;
}

// A dialog opened where the user clicked (a link near the page's right or
// bottom edge) comes back inside the main window as far as it fits, so
// that none of it opens beyond the program's frame; its top stays where the
// point put it unless its bottom would pass the frame's.
void KeepInsideMainWindow(HWND main, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    RECT frame{};
    if (!GetWindowRect(main, &frame)) return;
    // In a frame from 0 to 1000, a dialog 400 wide at x 700 would end at 1100 and moves to 600.
    // One wider than the frame starts at the frame's left edge and sticks out on the right.
    if (x + width > frame.right) x = std::max<int32_t>(frame.left, frame.right - width);
    if (y + height > frame.bottom)
        y = std::max<int32_t>({frame.top, frame.bottom - height, kLowestAtPoint});
}

void AddSizeGrip(HWND dialog)
{
    RECT client{};
    if (!GetClientRect(dialog, &client)) return;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    HWND grip = CreateWindowExW(0, u"SCROLLBAR", u"", kSizeGripStyle, 0, 0, client.right, client.bottom, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSizeGripId)), instance, nullptr);
    if (!grip) return;
    SubclassWithPreviousInUserData(grip, SizeGripProc);
}

} // namespace

// The entries keep their old contents; at depth 0 FindOpenDialogEntry looks at none of them.
void ResetDialogRunner()
{
    OpenDialogStack.depth = 0;
    CurrentDialogWindow = nullptr;
    PlaceNextDialogAtPoint = 0;
    DialogPlacedAtPoint = 0;
}

void ClearDialogPositions()
{
    // An x of 0 is a valid corner, so an unused slot needs the marker value rather than zero.
    for (DialogPosition& p : DialogPositionTable) p = DialogPosition{kNoDialogPosition, kNoDialogPosition};
    for (OpenDialogEntry& e : OpenDialogStack.entries) {
        e.window = nullptr;
        e.firstLayout = 0;
    }
}

// Searches entries 1 up to the depth, stopping at 15 when dialogs are nested deeper. Null is
// refused first, because the entry of a dialog that is not yet initialised holds a null window and
// would match.
OpenDialogEntry* FindOpenDialogEntry(HWND dialog)
{
    if (!dialog) return nullptr;
    const int32_t top = OpenDialogStack.depth < kOpenDialogLevels ? OpenDialogStack.depth : kOpenDialogLevels - 1;
    for (int32_t i = 1; i <= top; ++i) {
        if (OpenDialogStack.entries[i].window == dialog) return &OpenDialogStack.entries[i];
    }
    return nullptr;
}

int32_t RunDialog(HWND parent, DLGPROC procedure, int32_t templateId, int32_t statusState, LPARAM parameter)
{
    const CursorKind previousCursor = SetCursorKind(0);
    int32_t previousState = 0;
    if (statusState > 0 && Shell().SetStatusText) previousState = Shell().SetStatusText(0, statusState);
    // Raised before the dialog is made, because WM_INITDIALOG arrives inside DialogBoxParamW and
    // InitDialogWindow writes to the entry at the current depth. The local copy still names this
    // level after nested dialogs have come and gone.
    const int32_t depth = ++OpenDialogStack.depth;
    if (Recorded(depth)) {
        OpenDialogEntry& entry = OpenDialogStack.entries[depth];
        entry.window = nullptr;
        entry.templateId = static_cast<uint32_t>(templateId);
        entry.firstLayout = 1;
    }
    // Returns once the dialog has ended or could not be made; the steps below run in both cases
    // and keep the stack balanced.
    const INT_PTR answer =
        DialogBoxParamW(reinterpret_cast<HINSTANCE>(ActiveUiStringLibrary()),
                        MAKEINTRESOURCEW(static_cast<uint16_t>(templateId)), parent, procedure, parameter);
    if (Recorded(depth)) OpenDialogStack.entries[depth].window = nullptr;
    OpenDialogStack.depth = depth - 1;
    const int32_t below = OpenDialogStack.depth;
    // The dialog underneath becomes current again; the result is null when that level has no entry
    // or its dialog did not register a window.
    CurrentDialogWindow = Recorded(below) ? OpenDialogStack.entries[below].window : nullptr;
    if (previousCursor == 2) SetCursorKind(2);
    if (statusState > 0 && Shell().SetStatusText) Shell().SetStatusText(kDialogClosedString, previousState);
    return static_cast<int32_t>(answer);
}

void InitDialogWindow(HWND dialog, int32_t slot)
{
    HookGroupBoxes(dialog);
    MirrorDialog(dialog);
    if (!IsWindow(dialog)) return;
    if (slot >= 0) {
        CurrentDialogWindow = dialog;
        // Entry 0 stands for "no dialog": a dialog opened outside the
        // runner does not take it.
        const int32_t depth = OpenDialogStack.depth;
        if (depth >= 1 && Recorded(depth)) OpenDialogStack.entries[depth].window = dialog;
    }
    GetClassNameW(dialog, DialogClassName, kNameCapacity);

    const HWND main = MainWindowNow();
    const HWND mdiClient = MdiClientOf(main);
    if (!main || !IsWindow(main) || !mdiClient) {
        // A dialog of the start-up has no layout: its entry keeps no
        // window, so that the layout finds none.
        if (OpenDialogEntry* entry = FindOpenDialogEntry(dialog)) entry->window = nullptr;
        CentreDialogOnScreen(dialog);
        BringWindowToTop(dialog);
        return;
    }
    RECT r{};
    if (!GetWindowRect(dialog, &r)) return;
    const int32_t width = r.right - r.left + 1;
    const int32_t height = r.bottom - r.top + 1;
    int32_t x = 0;
    int32_t y = 0;
    if (!ChooseCorner(main, mdiClient, slot, height, x, y)) return;
    if (PlaceNextDialogAtPoint)
        KeepInsideMainWindow(main, r.right - r.left, r.bottom - r.top, x, y);
    // Applied to a corner from each of the three sources, since a remembered one may date from a
    // larger screen.
    FitWindowOnScreen(&x, &y, width, height);
    MoveWithoutSizing(dialog, x, y);
    // Hands the request over to this dialog: RememberDialogPosition will skip it, and the next
    // dialog is placed by its slot again.
    DialogPlacedAtPoint = PlaceNextDialogAtPoint;
    PlaceNextDialogAtPoint = 0;
    if (!IsWindow(dialog)) return;
    AddSizeGrip(dialog);
    // Laid out last, when the dialog has its final place and the grip is among its children. The
    // window is tested again afterwards because message handlers run during these calls.
    HandleDialogResize(dialog);
    if (IsWindow(dialog)) BringWindowToTop(dialog);
}

void RememberDialogPosition(HWND dialog, int32_t slot)
{
    if (DialogPlacedAtPoint) {
        DialogPlacedAtPoint = 0;
        return;
    }
    const HWND main = MainWindowNow();
    if (!UsedSlot(slot) || !main || !IsWindow(main)) return;
    RECT r{};
    if (!GetWindowRect(dialog, &r)) return;
    // Reverses the sum in ChooseCorner: a corner at client y 90 under toolbars of 40 is stored as
    // 50.
    POINT corner{r.left, r.top};
    if (!ScreenToClient(main, &corner)) return;
    DialogPositionTable[slot] = DialogPosition{corner.x, corner.y - ToolbarsHeight()};
}

bool RouteCommonDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot,
                              INT_PTR& result)
{
    result = TRUE;
    switch (message) {
    case WM_INITDIALOG: InitDialogWindow(dialog, slot); return false;
    case WM_HELP:
        if (Shell().HandleDialogHelp) Shell().HandleDialogHelp(reinterpret_cast<const HELPINFO*>(lParam), HelpIdNow());
        return true;
    case WM_CONTEXTMENU:
        if (Shell().HandleDialogContextMenu) Shell().HandleDialogContextMenu(dialog, HelpIdNow());
        return true;
    // F1 in a dialog: the message filter took the key, asked for the topic
    // and posted this; no WM_HELP follows it, so the request is answered
    // here (once: a page inside a dialog and the dialog both get it).
    case kDialogHelpKeyMessage:
        if (KeyboardHelpRequested && Shell().HandleDialogHelp) Shell().HandleDialogHelp(nullptr, HelpIdNow());
        return true;
    case WM_MENUSELECT:
        if (Shell().ShowMenuItemHint) Shell().ShowMenuItemHint(wParam, lParam, 1);
        return true;
    case WM_SIZE: HandleDialogResize(dialog); return true;
    case WM_SIZING:
        // wParam tells which edge is dragged; lParam points to the proposed window rectangle,
        // which the system reads back after the message.
        if (lParam) LayoutDialogControls(dialog, static_cast<int32_t>(wParam), *reinterpret_cast<RECT*>(lParam));
        return true;
    case WM_DRAWITEM:
        DrawOwnerDrawnButton(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return true;
    case WM_CTLCOLORSTATIC:
        // For this message the dialog manager takes the procedure's return value as the brush
        // itself, so the preset TRUE must be replaced; null selects the default colours.
        result = reinterpret_cast<INT_PTR>(
            HandleDialogCtlColor(dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        return true;
    // Arrives however the dialog was closed, and the window's rectangle can still be read at this
    // point.
    case WM_NCDESTROY: RememberDialogPosition(dialog, slot); return true;
    default: result = FALSE; return false;
    }
}

void InitTabPage(HWND page, HWND tabControl, bool themed)
{
    CurrentTabPage = page;
    InitDialogTab(RightToLeft() ? 1 : 0, page, tabControl, themed ? 1 : 0);
}

HWND CreateLanguageTabbedDialog(HWND dialog, int32_t templateId, int32_t tabControlId, DLGPROC procedure)
{
    return CreateTabbedDialog(dialog, reinterpret_cast<HINSTANCE>(ActiveUiStringLibrary()),
                              MAKEINTRESOURCEW(static_cast<uint16_t>(templateId)), tabControlId, procedure);
}

void CentreDialogOnScreen(HWND window)
{
    RECT r{};
    if (!GetWindowRect(window, &r)) return;
    const int32_t width = r.right - r.left + 1;
    const int32_t height = r.bottom - r.top + 1;
    // On a screen of 1920 by 1080, a window of 400 by 300 goes to x 960 - 200 = 760 and y 540 -
    // 150 - 80 = 310. One 1000 high would get a top of -40.
    MoveWithoutSizing(window, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2,
                      GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2 - 80);
}

void RestoreMainWindowPosition(HWND window)
{
    RECT r{};
    if (!GetWindowRect(window, &r)) return;
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int32_t y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // -1 marks a missing setting, so a main window stored at exactly -1 also counts as unknown.
    const int32_t left = ReadSettingInt(WideView(u"windowx"), -1);
    const int32_t mainWidth = ReadSettingInt(WideView(u"windoww"), -1);
    int32_t x = (screenWidth - width) / 2;
    // Around start-up no input has been taken yet: the key as it is now.
    const bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
    // With the main window at 100 and 800 wide, a window 400 wide goes to 100 + 200 = 300. One
    // 1000 wide goes to 100 - 100 = 0, still centred over it.
    if (left != -1 && mainWidth != -1 && !shift) x = left + (mainWidth - width) / 2;
    FitWindowOnScreen(&x, &y, width, height);
    MoveWithoutSizing(window, x, y);
}
