/*
 * Draws and colours parts of dialogs that the system controls do not draw as wanted, and mirrors
 * dialogs for right-to-left use. Group boxes and the size grip are subclassed: the earlier window
 * procedure is kept in the control's GWLP_USERDATA, PassOn calls it, and Unhook puts it back at
 * WM_NCDESTROY. Icon buttons use the same slot for their HoverButtonRecord, so a control can have
 * one or the other, not both. Mirroring starts with the dialog and then walks its children, whose
 * new places are worked out in the mirrored coordinates.
 */
#include "app/base/dialog_painting.h"

#include <array>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/pending.h"
#include "app/base/sorting.h"
#include "app/base/windows_version.h"
#include "app/base/string_compare.h"

namespace {

const DialogShellServices& Services() { return GetDialogShellServices(); }

// Without the service the index is 0. An index above 0 turns off the group box hooks and the
// heading colours.
int32_t ProfileIndex()
{
    return Services().DisplayProfileIndex ? Services().DisplayProfileIndex() : 0;
}

bool RightToLeft()
{
    return Services().RightToLeftUi && Services().RightToLeftUi();
}

// If the class name cannot be read, the buffer stays empty and no named class matches.
bool ClassIs(HWND window, WideView name, bool ignoreCase)
{
    WCHAR className[kNameCapacity] = {};
    GetClassNameW(window, className, kNameCapacity);
    return ignoreCase ? StringsEqualNoCase(WideView(className), name) : StringsEqual(WideView(className), name);
}

WNDPROC PreviousProcedure(HWND control)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

// Puts the kept procedure back, then lets it see the message.
LRESULT Unhook(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the slot is cleared below, since the message still has to reach this procedure.
    const WNDPROC previous = PreviousProcedure(control);
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    return previous ? CallWindowProcW(previous, control, message, wParam, lParam)
                    : DefWindowProcW(control, message, wParam, lParam);
}

// An empty slot falls back to the default procedure, so a message is answered in either case.
LRESULT PassOn(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC previous = PreviousProcedure(control);
    return previous ? CallWindowProcW(previous, control, message, wParam, lParam)
                    : DefWindowProcW(control, message, wParam, lParam);
}

BOOL CALLBACK HookGroupBox(HWND child, LPARAM)
{
    // The button type is a number in the low style bits, not a flag, so it is masked and compared
    // whole. A box that is already hooked is left out: hooking it again would store GroupBoxProc
    // as its own predecessor, and PassOn would call itself without end.
    if (ClassIs(child, WideView(u"BUTTON"), true) && (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)) != &GroupBoxProc)
        SubclassWithPreviousInUserData(child, &GroupBoxProc);
    // TRUE keeps the enumeration going, whether or not this child was hooked.
    return TRUE;
}

void PaintGroupBox(HWND box)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(box, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(box, &client);
    // The box does not erase (no flicker); its face is laid here, in one go
    // with the frame, so nothing of an earlier picture stays around it.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The hollow brush makes RoundRect draw outlines only and leaves the face inside untouched.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HFONT font = GetMessageFont(1);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The frame starts at half the text height, so its upper line runs through the middle of the
    // caption: an ascent of 12 and a descent of 4 put it at 8.
    const int half = (metrics.tmAscent + metrics.tmDescent) / 2;
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
    HGDIOBJ oldPen = SelectObject(dc, light);
    RoundRect(dc, 0, half, client.right, client.bottom, 6, 6);
    // A second outline one pixel further in, in the lighter colour, gives the frame its etched
    // look.
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
    SelectObject(dc, highlight);
    RoundRect(dc, 1, half + 1, client.right - 1, client.bottom - 1, 6, 6);
    // A pen must not be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(light);
    DeleteObject(highlight);
    WCHAR text[kNameCapacity] = {};
    const int length = GetWindowTextW(box, text, kNameCapacity);
    if (length > 0) {
        SetTextColor(dc, kHeadingColour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The opaque background of the caption covers the piece of frame line behind it.
        SetBkMode(dc, OPAQUE);
        TextOutW(dc, 3 * metrics.tmAveCharWidth / 2, 0, text, length);
    }
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    EndPaint(box, &paint);
}

struct IconOfButton {
    int32_t controlId;
    int32_t iconIndex;
};
// Several ids may share an icon, as 2084 and 1795 do. The count is part of the type and has to
// grow with the list; a count too large would leave entries of zeros that match id 0.
constexpr std::array<IconOfButton, 19> kButtonIcons{{
    {2084, 0}, {1795, 0}, {2085, 1}, {1796, 1}, {8507, 2}, {1801, 2}, {1950, 11}, {1951, 12}, {1952, 13},
    {1953, 15}, {1954, 16}, {1955, 17}, {1956, 18}, {1957, 19}, {3, 25}, {1861, 25}, {8621, 27}, {1980, 28},
    {2072, 29}, // the Stop button
}};

// A graph window is asked for its colour by message; for other windows the pixel near the client
// corner is sampled, with the system face colour when there is no device context.
COLORREF ButtonBackground(HWND window)
{
    if (ClassIs(window, WideView(kGraphWindowClass), false))
        return static_cast<COLORREF>(SendMessageW(window, kGraphButtonBackgroundMessage, 0, 0));
    HDC dc = GetDC(window);
    const COLORREF colour = dc ? GetPixel(dc, 1, 1) : GetSysColor(COLOR_BTNFACE);
    if (dc) ReleaseDC(window, dc);
    return colour;
}

// The edit part of a combo box: its child of the edit class.
HWND ComboEditPart(HWND combo) { return FindWindowExW(combo, nullptr, WC_EDITW, nullptr); }

// SWP_FRAMECHANGED makes the window take up the extended style that was changed just before.
void MoveKeepingSize(HWND child, int left, int top)
{
    SetWindowPos(child, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

struct MirrorWalk {
    HWND dialog;
    HWND skip; // the edit part of the combo box just moved
};

BOOL CALLBACK MirrorChild(HWND child, LPARAM lParam)
{
    auto* walk = reinterpret_cast<MirrorWalk*>(lParam);
    // EnumChildWindows also reports the children of controls, so the edit part of a combo box
    // turns up here although MirrorDialogChild has already dealt with it.
    if (child == walk->skip) {
        walk->skip = nullptr;
        return TRUE;
    }
    // Only the dialog's own children move; the parts of a control move with it.
    if (GetParent(child) != walk->dialog) return TRUE;
    MirrorDialogChild(child, walk->dialog);
    if (ClassIs(child, WideView(u"COMBOBOX"), true)) walk->skip = ComboEditPart(child);
    return TRUE;
}

} // namespace

// SetWindowLongPtrW returns the procedure it replaces, and that value goes into the user data.
// Whatever the control kept there is overwritten, and the procedure given must use PassOn and
// Unhook to find it again.
void SubclassWithPreviousInUserData(HWND control, WNDPROC procedure)
{
    if (!control) return;
    const LONG_PTR previous = SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    SetWindowLongPtrW(control, GWLP_USERDATA, previous);
}

void HookGroupBoxes(HWND dialog)
{
    // Version 6.0 is Windows Vista; on older systems the boxes keep their own drawing.
    if (ProfileIndex() > 0 || !IsWindowsVersionAtLeast(6, 0)) return;
    EnumChildWindows(dialog, &HookGroupBox, 0);
}

LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 0;
    case WM_PAINT:
        // A null rectangle only asks whether there is anything to paint; PaintGroupBox fills the
        // background that WM_ERASEBKGND left alone.
        if (GetUpdateRect(box, nullptr, FALSE)) PaintGroupBox(box);
        return 0;
    // The last message a window gets, so the hook can go without missing another.
    case WM_NCDESTROY: return Unhook(box, message, wParam, lParam);
    default: return PassOn(box, message, wParam, lParam);
    }
}

LRESULT CALLBACK SizeGripProc(HWND grip, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
        SetCursorKind(11);
        return PassOn(grip, message, wParam, lParam);
    case WM_CONTEXTMENU: return 0; // the grip has no help of its own
    case WM_NCDESTROY: return Unhook(grip, message, wParam, lParam);
    default: return PassOn(grip, message, wParam, lParam);
    }
}

HBRUSH HandleDialogCtlColor(HWND dialog, HDC dc, HWND control)
{
    if (ProfileIndex() > 0 || !control) return nullptr;
    bool heading = false;
    // Compares window handles id by id and stops at the first match; a null control was turned
    // away above, so an absent heading id cannot match it.
    for (int32_t id = kFirstHeadingItem; id <= kLastHeadingItem && !heading; ++id)
        heading = GetDlgItem(dialog, id) == control;
    if (!heading) return nullptr;
    SetTextColor(dc, kHeadingColour);
    SetBkMode(dc, TRANSPARENT);
    if (HFONT font = GetMessageFont(1)) SelectObject(dc, font);
    if (RunningUnderWine) return Services().DialogBrush ? Services().DialogBrush() : nullptr;
    // With the transparent text mode, the hollow brush lets the dialog's own background show
    // behind the heading. It is a stock object and needs no deleting.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

int32_t IconIndexOfButton(int32_t controlId)
{
    for (const IconOfButton& entry : kButtonIcons)
        if (entry.controlId == controlId) return entry.iconIndex;
    // 0 is a valid icon index, so a missing id is told by -1 and callers test for less than 0.
    return -1;
}

void DrawOwnerDrawnButton(HWND window, const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    const auto id = static_cast<int32_t>(item->CtlID);
    // The separators are handled first, because they have no icon and would be dropped by the test
    // below.
    if (id == kVerticalSeparatorItem) return DrawItemSeparator(window, id, false);
    if (id == kHorizontalSeparatorItem) return DrawItemSeparator(window, id, true);
    const int32_t icon = IconIndexOfButton(id);
    if (icon < 0) return;
    const COLORREF background = ButtonBackground(window);
    // The user data has to hold a HoverButtonRecord; a button that has none yet is not drawn.
    const auto* record = reinterpret_cast<const HoverButtonRecord*>(GetWindowLongPtrW(item->hwndItem, GWLP_USERDATA));
    if (!record) return;
    int32_t width = 0, height = 0;
    GetIconSize(width, height);
    // The index is turned into a pixel offset: with icons 16 wide, index 11 gives 176.
    DrawIconButton(item, icon * width, width, height, record->checked != 0, record->hot != 0, background);
}

void DrawItemSeparator(HWND dialog, int32_t item, bool horizontal)
{
    HWND control = GetDlgItem(dialog, item);
    if (!control) return;
    // Drawn on the placeholder itself: a child covers its parent's pixels,
    // so a line drawn on the dialog under the item would never show.
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    if (!dc) return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (horizontal) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, r.right, 0);
    } else {
        // The right edge of a RECT lies just outside it, so the last visible column is r.right -
        // 1.
        const int x = RightToLeft() ? r.right - 1 : 0;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, r.bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(control, dc);
}

// Accepts null, as a combo box without an edit field has no edit part to pass on.
void MirrorWindowLayout(HWND window)
{
    if (!window) return;
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void MirrorDialogChild(HWND child, HWND dialog)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    RECT client{};
    GetClientRect(dialog, &client);
    // In a dialog 300 wide that is already mirrored, a child at 20..80 from the left reads as
    // 220..280, so left becomes 300 - 280 = 20, now counted from the right edge.
    const int left = client.right - r.right;
    if (ClassIs(child, WideView(u"COMBOBOX"), true)) {
        // The edit part is a window of its own and gets the style separately. Other controls have
        // theirs taken up by the frame change in the move below.
        MirrorWindowLayout(ComboEditPart(child));
        MirrorWindowLayout(child);
    } else {
        SetWindowLongW(child, GWL_EXSTYLE, GetWindowLongW(child, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    }
    MoveKeepingSize(child, left, r.top);
}

void MirrorDialog(HWND dialog)
{
    if (!RightToLeft()) return;
    // The dialog's style must change before the walk, because MirrorDialogChild relies on client
    // coordinates that count from the right.
    SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // The walk can live on the stack, since EnumChildWindows returns only after the last callback.
    MirrorWalk walk{dialog, nullptr};
    EnumChildWindows(dialog, &MirrorChild, reinterpret_cast<LPARAM>(&walk));
}
