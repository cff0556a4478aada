/*
 * Paints 32-bit icons from one shared strip onto subclassed owner-drawn buttons and runs the popup
 * panels that host them. InitHoverButton hangs a record on a button, HoverButtonProc keeps its hot
 * flag and asks for a repaint, and the panel's WM_DRAWITEM takes the record to DrawIconButton. The
 * checked flag lives in the same record and changes by clicks or by the panel's private messages.
 * Strip and icon size are state of the whole module, read at each paint, and setting them repaints
 * nothing by itself. The shell services are optional callbacks, tested before each use.
 */
#include "app/base/icon_buttons.h"

#include <algorithm>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "support/dialog_helpers.h"

namespace {

// Holds the file with its headers. LocateStrip reads them again at each paint, so no derived value
// goes stale when the strip or the size changes. A StripPixels points into this vector and is good
// only until the strip is next set or cleared.
std::vector<uint8_t> g_strip;
int32_t g_iconWidth = 16;
int32_t g_iconHeight = 16;

const DialogShellServices& Services() { return GetDialogShellServices(); }
bool RightToLeft() { return Services().RightToLeftUi && Services().RightToLeftUi(); }
COLORREF FaceColour() { return Services().FaceColour ? Services().FaceColour() : GetSysColor(COLOR_BTNFACE); }
HBRUSH FaceBrush() { return Services().FaceSolidBrush ? Services().FaceSolidBrush() : GetSysColorBrush(COLOR_BTNFACE); }

// Little-endian, byte by byte, since a field such as the one at offset 10 is not aligned to four
// bytes. The top byte is made unsigned before the shift, which could otherwise reach the sign bit
// of an int.
uint32_t Read32(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24); }
uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Where the strip's pixels lie, checked against the bytes held: a strip
// that is not a bottom-up 32-bit BMP holding every icon of the current
// size gives none.
struct StripPixels {
    const uint8_t* rows = nullptr; // bottom row first
    size_t stride = 0;
};
// Fills pixels only when it answers true. The least size of 14 + 40 = 54 bytes covers every header
// field read below.
bool LocateStrip(int32_t iconWidth, int32_t iconHeight, StripPixels& pixels)
{
    constexpr size_t kFileHeader = 14;
    constexpr size_t kInfoHeader = 40;
    const size_t size = g_strip.size();
    if (iconWidth <= 0 || iconHeight <= 0 || size < kFileHeader + kInfoHeader) return false;
    const uint8_t* b = g_strip.data();
    if (b[0] != 'B' || b[1] != 'M') return false;
    const uint64_t offset = Read32(b + 10);
    const uint32_t infoSize = Read32(b + 14);
    const auto width = static_cast<int32_t>(Read32(b + 18));
    const auto height = static_cast<int32_t>(Read32(b + 22));
    const uint16_t bits = Read16(b + 28);
    const uint32_t compression = Read32(b + 30);
    if (infoSize < kInfoHeader || bits != 32 || (compression != BI_RGB && compression != 3)) return false;
    // A negative height marks a top-down BMP. It is refused because PutIcon counts rows from the
    // bottom.
    if (width <= 0 || height <= 0) return false;
    // Icons 16 wide need a strip of at least 30 x 16 = 480 pixels. A larger strip passes, and its
    // icons are then taken from the left and bottom edges. The product is made in 64 bits so that
    // a huge icon width cannot overflow it.
    if (static_cast<int64_t>(width) < static_cast<int64_t>(kIconStripCount) * iconWidth || height < iconHeight)
        return false;
    // Four bytes a pixel already meet the four-byte row alignment of a BMP, so there is no padding
    // to add: 480 pixels give 1,920 bytes.
    const uint64_t stride = static_cast<uint64_t>(width) * 4;
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // wrap. A strip of 480 x 16 needs 1,920 x 16 = 30,720 bytes from the offset on.
    if (offset < kFileHeader + infoSize || offset > size || stride * static_cast<uint64_t>(height) > size - offset)
        return false;
    pixels.rows = b + offset;
    pixels.stride = static_cast<size_t>(stride);
    return true;
}

// Each channel stops at 0 rather than wrapping: white darkened by 6 is (249, 249, 249), and a
// channel of 4 becomes 0.
COLORREF Darker(COLORREF c, int by)
{
    auto d = [by](int v) { return std::max(0, v - by); };
    return RGB(d(GetRValue(c)), d(GetGValue(c)), d(GetBValue(c)));
}

void PaintFrame(HDC dc, RECT frame, COLORREF penColour, COLORREF fill)
{
    HPEN pen = CreatePen(PS_SOLID, 1, penColour);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    // The former objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// The blended icon, one 32-bit pixel per icon pixel, put at its origin with
// one BitBlt: the same pixels as one SetPixel each, without a call per
// pixel.
void PutIcon(HDC dc, int x, int y, const StripPixels& strip, int32_t stripColumn, int32_t width, int32_t height,
             COLORREF fill, bool disabled, bool mirrored)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the rows are made
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without a bitmap the icon is left out, while the frame painted before it stays.
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return;
    }
    auto* out = static_cast<uint32_t*>(bits);
    for (int32_t r = 0; r < height; ++r) {
        // The output runs top-down and the strip bottom-up, so the rows are read in reverse: for
        // an icon 16 high, output row 0 reads strip row 15 and output row 15 reads strip row 0.
        const uint8_t* row = strip.rows + static_cast<size_t>(height - 1 - r) * strip.stride;
        for (int32_t c = 0; c < width; ++c) {
            // Mirroring turns the icon within its own columns, not the strip. With stripColumn 32
            // and width 16, c = 0 reads column 47 and c = 15 reads column 32.
            const int32_t column = stripColumn + (mirrored ? width - 1 - c : c);
            const uint8_t* p = row + static_cast<size_t>(column) * 4;
            const COLORREF colour = BlendIconPixel(p[0], p[1], p[2], p[3], fill, disabled);
            // A COLORREF has red in its low byte and a DIB pixel has blue there, so the channels
            // are reordered: RGB(16, 32, 48) is stored as 0x102030.
            out[static_cast<size_t>(r) * width + c] =
                (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        }
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // A plain opaque copy, as the alpha is already worked in. The fill passed in must therefore be
    // the colour that lies around the icon, or its box would show.
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// A tracking request is spent once its message has come, so HoverButtonProc asks again after each
// change. The hover time of one millisecond makes WM_MOUSEHOVER follow almost at once.
void Track(HWND window, DWORD flags)
{
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = flags;
    track.hwndTrack = window;
    track.dwHoverTime = 1;
    TrackMouseEvent(&track);
}

void SetChecked(HWND panel, WPARAM wParam, bool checked)
{
    HWND button = GetDlgItem(panel, LOWORD(wParam));
    IconButtonRecord* record = FindIconButtonRecord(button);
    if (!record) return;
    const uint8_t state = checked ? 1 : 0;
    // An unchanged state ends here, so an owner may send the same state repeatedly without causing
    // repaints.
    if (record->hover.checked == state) return;
    record->hover.checked = state;
    ForceRedraw(button);
}

// The toggle flips before the command goes on, so a main window that asks for the check state
// while handling it gets the new one. Commands are passed on whether or not they came from an icon
// button.
void PanelCommand(HWND panel, WPARAM wParam, LPARAM lParam)
{
    IconButtonRecord* record = FindIconButtonRecord(reinterpret_cast<HWND>(lParam));
    // A command without a control window has a null lParam, and its button is then found by id.
    // With a high word of 0, which equals BN_CLICKED, such a command flips a toggle as a click
    // does.
    if (!record) record = FindIconButtonRecord(GetDlgItem(panel, LOWORD(wParam)));
    if (record && record->kind == kToggleButtonKind && HIWORD(wParam) == BN_CLICKED) {
        record->hover.checked = record->hover.checked ? 0 : 1;
        ForceRedraw(GetDlgItem(panel, record->controlId));
    }
    if (Services().MainWindow) {
        if (HWND main = Services().MainWindow()) SendMessageW(main, WM_COMMAND, wParam, lParam);
    }
}

void DrawPanelItem(const DRAWITEMSTRUCT* item)
{
    const IconButtonRecord* record = FindIconButtonRecord(item->hwndItem);
    if (!record) return;
    // The column is in strip pixels: icon 3 at a width of 16 starts at column 48.
    DrawIconButton(item, record->iconIndex * g_iconWidth, g_iconWidth, g_iconHeight, record->hover.checked != 0,
                   record->hover.hot != 0, FaceColour());
}

} // namespace

IconButtonRecord* FindIconButtonRecord(HWND button)
{
    if (!button || !IsWindow(button)) return nullptr;
    // User data may hold anything in other windows, so it is taken for a record only when this
    // module's procedure is the current one. A button subclassed once more on top therefore
    // answers null.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(button, GWLP_WNDPROC)) != HoverButtonProc) return nullptr;
    return reinterpret_cast<IconButtonRecord*>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

// Nothing is checked here. Bytes that are no usable strip are kept, and LocateStrip refuses them
// at each paint.
void SetIconStrip(const uint8_t* bytes, size_t size)
{
    if (bytes && size) g_strip.assign(bytes, bytes + size);
    else g_strip.clear();
}

// Any values are taken. With a width or height of 0 or less LocateStrip fails, and DrawIconButton
// then paints neither frame nor icon.
void SetIconSize(int32_t width, int32_t height)
{
    g_iconWidth = width;
    g_iconHeight = height;
}

void GetIconSize(int32_t& width, int32_t& height)
{
    width = g_iconWidth;
    height = g_iconHeight;
}

void InitIconButtonModule()
{
    g_strip.clear();
    // Clearing alone keeps the vector's capacity, so this asks for the memory to be given back.
    g_strip.shrink_to_fit();
    SetIconSize(16, 16);
}

void InitHoverButton(HWND dialog, int32_t iconIndex, int32_t controlId, int32_t kind)
{
    HWND button = GetDlgItem(dialog, controlId);
    // A second call for the same button stops here: the first icon and kind stay, and no second
    // record is made.
    if (!button || FindIconButtonRecord(button)) return;
    if (Services().AddControlTooltip) Services().AddControlTooltip(dialog, controlId);
    auto* record = new IconButtonRecord{};
    record->controlId = controlId;
    record->iconIndex = iconIndex;
    record->kind = kind;
    record->hover.bitmapId = iconIndex;
    // The record must be in place before the procedure is swapped, since HoverButtonProc looks for
    // it with every message. The button owns the record from here until WM_DESTROY.
    SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    // The call answers the procedure it replaced, which gets all messages the hover code passes on
    // and is put back at WM_DESTROY.
    record->hover.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HoverButtonProc)));
    Track(button, TME_HOVER | TME_LEAVE);
}

LRESULT CALLBACK HoverButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<IconButtonRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!record) return DefWindowProcW(window, message, wParam, lParam);
    WNDPROC previous = record->hover.previous;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSEHOVER:
        // Only the first move over the button repaints and asks for leave tracking, so later moves
        // cost nothing.
        if (!record->hover.hot) {
            record->hover.hot = 1;
            InvalidateRect(window, nullptr, FALSE);
            Track(window, TME_LEAVE);
        }
        break;
    case WM_MOUSELEAVE:
        record->hover.hot = 0;
        InvalidateRect(window, nullptr, FALSE);
        Track(window, TME_HOVER);
        break;
    case WM_CONTEXTMENU: {
        HWND parent = GetParent(window);
        // The menu is offered only when the service accepts the parent as a graph window.
        // Elsewhere the message goes on to the previous procedure.
        if (!(Services().GraphWindow && Services().GraphWindow(parent))) break;
        BuildIconBarMenu();
        HMENU menu = Services().SharedPopupMenu ? Services().SharedPopupMenu() : nullptr;
        HWND owner = Services().MainWindow ? Services().MainWindow() : nullptr;
        if (menu) {
            POINT at{};
            GetCursorPos(&at);
            // Without a return-command flag the choice arrives at the owner window as a WM_COMMAND
            // with kRemoveIconsCommand.
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner ? owner : window, nullptr);
        }
        return 0;
    }
    case WM_DESTROY: {
        // The old procedure returns and the user data is cleared before the message goes on, so
        // FindIconButtonRecord already answers null during the rest of the destruction. The record
        // is deleted last, and previous is a local copy that does not depend on it.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
        delete record;
        return result;
    }
    default: break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

COLORREF BlendIconPixel(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha, COLORREF fill, bool disabled)
{
    int r = red, g = green, b = blue;
    if (disabled) {
        // Halving the mean and adding 128 keeps every disabled pixel in the lighter half, 128 for
        // black to 255 for white. (200, 100, 60) has the mean 120 and becomes 60 + 128 = 188.
        const int grey = std::min(255, (r + g + b) / 3 / 2 + 128);
        r = g = b = grey;
    }
    // Takes colours not yet multiplied by their alpha. Alpha 255 gives the pixel and 0 the fill;
    // alpha 128 with 200 over 100 gives (25,600 + 12,700) / 255 = 150.
    auto mix = [alpha](int pixel, int under) { return (alpha * pixel + (255 - alpha) * under) / 255; };
    return RGB(mix(r, GetRValue(fill)), mix(g, GetGValue(fill)), mix(b, GetBValue(fill)));
}

void DrawIconButton(const DRAWITEMSTRUCT* item, int32_t stripColumn, int32_t iconWidth, int32_t iconHeight,
                    bool checked, bool hot, COLORREF background)
{
    StripPixels strip;
    // This check and the next come before any drawing, so a refused strip or index leaves the
    // whole box untouched, frame included.
    if (!item || !LocateStrip(iconWidth, iconHeight, strip)) return;
    // An icon index outside the strip draws nothing.
    if (stripColumn < 0 || stripColumn % iconWidth != 0 || stripColumn / iconWidth >= kIconStripCount) return;
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    RECT frame{box.left + 1, box.top + 2, box.right - 1, box.bottom - 1};
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    // With pen and fill both the background, the plain state shows no frame but still paints over
    // an earlier one.
    COLORREF pen = background;
    COLORREF fill = background;
    // Hot is tested first and without regard to the disabled state. Pressed or checked then only
    // darkens the fill a little, while without the pointer they light the frame of an enabled
    // button.
    if (hot) {
        pen = GetSysColor(COLOR_ACTIVECAPTION);
        fill = GetSysColor(COLOR_BTNHIGHLIGHT);
        if (pressed || checked) fill = Darker(fill, 6);
    } else if (!disabled && (pressed || checked)) {
        pen = GetSysColor(COLOR_ACTIVECAPTION);
        fill = GetSysColor(COLOR_BTNHIGHLIGHT);
    } else {
        // One pixel more on each side wipes the outline of a lit state. For a box of (0, 0, 24,
        // 24) the lit frame is (1, 2, 23, 23) and this one (0, 1, 24, 24).
        frame = {frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1};
    }
    PaintFrame(dc, frame, pen, fill);
    // Centres the icon, one pixel lower to follow the frame, whose top is inset further than its
    // bottom. A 24 x 24 box at 0 puts a 16 x 16 icon at (4, 5).
    const int x = box.left + (box.right - box.left - iconWidth) / 2;
    const int y = box.top + (box.bottom - box.top - iconHeight) / 2 + 1;
    PutIcon(dc, x, y, strip, stripColumn, iconWidth, iconHeight, fill, disabled, RightToLeft());
}

void DrawFrameRect(HWND window, HDC dc)
{
    RECT r{};
    GetClientRect(window, &r);
    FillRect(dc, &r, FaceBrush());
    HPEN pen = CreatePen(PS_SOLID, 1, FaceColour());
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The null brush lets Rectangle draw only the outline. It is a stock object and is not
    // deleted.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}

void CreateEtchedLine(HWND dialog, int32_t leftId, int32_t rightId)
{
    if (RightToLeft()) return;
    HWND left = GetDlgItem(dialog, leftId);
    HWND right = GetDlgItem(dialog, rightId);
    if (!left || !right) return;
    RECT dialogRect{}, leftRect{}, rightRect{};
    GetWindowRect(dialog, &dialogRect);
    GetWindowRect(left, &leftRect);
    GetWindowRect(right, &rightRect);
    // Screen positions less the dialog's corner. With the left item ending at 140, the right one
    // starting at 150 and the dialog at 100, x is 140 + 5 - 100 = 45. The line is a child of the
    // dialog and goes with it; each call adds another.
    const int x = leftRect.right + (rightRect.left - leftRect.right) / 2 - dialogRect.left;
    const int y = leftRect.top + 1 - dialogRect.top;
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_ETCHEDVERT, x, y, 1,
                    leftRect.bottom - leftRect.top, dialog, nullptr, nullptr, nullptr);
}

void BuildIconBarMenu()
{
    // The menu is shared, so what it held before is removed on each call rather than added to.
    HMENU menu = Services().SharedPopupMenu ? Services().SharedPopupMenu() : nullptr;
    if (!menu) return;
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    WCHAR text[64] = {};
    LoadUiString(IDS_REMOVE_ICONS, WideSpan(text));
    AppendMenuW(menu, MF_STRING, kRemoveIconsCommand, text);
}

HWND OpenPopupPanel(HWND parent, int32_t templateId, int32_t x)
{
    if (templateId != kPanelTemplateFirst && templateId != kPanelTemplateSecond) return nullptr;
    HWND panel = CreateDialogParamW(ActiveUiStringLibrary(), MAKEINTRESOURCEW(templateId), parent, PopupPanelProc, 0);
    if (!panel) return nullptr;
    if (RightToLeft()) {
        SetWindowLongPtrW(panel, GWL_EXSTYLE, GetWindowLongPtrW(panel, GWL_EXSTYLE) | WS_EX_RTLREADING);
        // Windows caches frame styles, so a changed extended style takes effect only with
        // SWP_FRAMECHANGED. The zero position and size are ignored through the flags.
        SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    SetWindowPos(panel, nullptr, x, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(panel, SW_SHOW);
    return panel;
}

INT_PTR CALLBACK PopupPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (Services().AddModelessDialog) Services().AddModelessDialog(panel);
        return TRUE;
    case WM_CLOSE:
        if (Services().RemoveModelessDialog) Services().RemoveModelessDialog(panel);
        DestroyWindow(panel);
        return TRUE;
    case WM_ERASEBKGND:
        DrawFrameRect(panel, reinterpret_cast<HDC>(wParam));
        // The dialog manager takes a message's result from DWLP_MSGRESULT, while TRUE only says it
        // was handled. The 1 tells Windows that the background is already erased.
        SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_CTLCOLORDLG:
    // The colour messages are an exception to that: their brush is the return value itself.
    case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(FaceBrush());
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || !FindIconButtonRecord(item->hwndItem)) return FALSE;
        DrawPanelItem(item);
        return TRUE;
    }
    case WM_COMMAND: PanelCommand(panel, wParam, lParam); return TRUE;
    case PanelSetButtonCheck: SetChecked(panel, wParam, lParam != 0); return TRUE;
    case PanelGetButtonCheck: {
        const IconButtonRecord* record = FindIconButtonRecord(GetDlgItem(panel, LOWORD(wParam)));
        // An unknown button reads as unchecked, and a null pointer is passed over. The sender's
        // int32_t is written before SendMessage returns.
        if (auto* out = reinterpret_cast<int32_t*>(lParam)) *out = record && record->hover.checked ? 1 : 0;
        return TRUE;
    }
    case PanelToggleButtonCheck: {
        HWND button = GetDlgItem(panel, LOWORD(wParam));
        if (IconButtonRecord* record = FindIconButtonRecord(button)) {
            // Flips a button of either kind, whereas a click flips only one of kToggleButtonKind.
            record->hover.checked = record->hover.checked ? 0 : 1;
            ForceRedraw(button);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}
