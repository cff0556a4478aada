// The "Static" class: labels, etched lines and frames, filled rectangles,
// icons and bitmaps, and owner-drawn statics.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/user/static.h"

#include "platform/controls.h"
#include "platform/core/text.h"
#include "platform/metafile.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

// Draws labels, pictures, shapes and owner-drawn statics, and answers their messages through one
// window procedure that switches on the message. The type bits of the window style choose the
// behaviour at each message, so the kind is read afresh and is not stored; the font and the
// picture are kept per control in one shared table until the window's last message drops them.
// Pictures come either from the name given at creation or from a later message, and both ways pass
// through the same setter. Painting asks the parent for colours first, then hands over to one
// painter for the kind. Registration happens through a provider given to the window layer while
// the program's globals are initialised.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

qvplatform::ControlState<StaticState> g_statics;

StaticState& StateOf(HWND control)
{
    return g_statics.Of(control);
}

LONG Style(HWND control)
{
    return GetWindowLongW(control, GWL_STYLE);
}

LONG Kind(HWND control)
{
    return Style(control) & SS_TYPEMASK;
}

// SS_LEFT is zero, so a static made without any type bits counts as a left-aligned label.
bool IsTextKind(LONG kind)
{
    return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE ||
           kind == SS_LEFTNOWORDWRAP;
}

bool IsImageKind(LONG kind)
{
    return kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE;
}

constexpr UINT kImageMetafile = 3; // IMAGE_ENHMETAFILE

// The parent gets the control's identifier in the low word and the notification code in the high
// word. The message is sent, not posted, so the parent's handler has finished before the caller
// goes on.
void Notify(HWND control, WORD code)
{
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

// Measures bitmaps directly and icons through their mask. An empty size stands for no picture or a
// handle that cannot be read, and FitToImage takes that as a reason to leave the control's size
// alone. Metafiles have no branch here, so callers must deal with them first.
SIZE ImageSize(const StaticState& s)
{
    if (!s.image) return SIZE{0, 0};
    if (s.imageType == IMAGE_BITMAP) {
        BITMAP bitmap{};
        if (!GetObjectW(s.image, sizeof bitmap, &bitmap)) return SIZE{0, 0};
        // A bitmap's height may carry a sign for its row order; the size needs the plain number of
        // rows.
        return SIZE{bitmap.bmWidth, std::abs(bitmap.bmHeight)};
    }
    ICONINFO info{};
    if (!GetIconInfo(static_cast<HICON>(s.image), &info)) return SIZE{0, 0};
    BITMAP bitmap{};
    GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
    // GetIconInfo makes new bitmaps for its caller, so both are deleted here, or each measurement
    // would leak them. The colour bitmap is null for a black and white icon.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return SIZE{bitmap.bmWidth, bitmap.bmHeight};
}

// An icon or bitmap static takes the size of its picture, unless it is told
// to centre the picture or to keep its own size.
void FitToImage(HWND control)
{
    const LONG style = Style(control);
    if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
    const SIZE size = ImageSize(StateOf(control));
    if (size.cx <= 0 || size.cy <= 0) return;
    // Position, stacking order and activation stay as they are; just the size changes. The change
    // brings WM_SIZE back to this class, where Resized asks for a repaint.
    SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Stores the handle and returns the one it replaces, which passes back to the sender of
// STM_SETIMAGE or STM_SETICON. Null is also the answer when the control's kind does not take this
// type of picture, and then nothing changes. A null image of a fitting type clears the picture.
HANDLE SetImage(HWND control, UINT type, HANDLE image)
{
    const LONG kind = Kind(control);
    const UINT wanted = kind == SS_ICON ? IMAGE_ICON : kind == SS_ENHMETAFILE ? kImageMetafile : IMAGE_BITMAP;
    // An icon static shows icons and cursors, a bitmap static bitmaps, a
    // metafile static enhanced metafiles.
    const bool fits = kind == SS_ICON ? (type == IMAGE_ICON || type == IMAGE_CURSOR) : type == wanted;
    if (!IsImageKind(kind) || !fits) return nullptr;
    StaticState& s = StateOf(control);
    HANDLE old = s.image;
    s.image = image;
    // Cursors are filed as icons, since both are measured and drawn by the same calls. GetImage
    // makes the same change to the type it is asked for, so the two must stay in step.
    s.imageType = type == IMAGE_CURSOR ? IMAGE_ICON : type;
    // The new handle has to be stored before this call, because FitToImage measures what the state
    // holds. A metafile is stretched to the control and so does not set its size.
    if (kind != SS_ENHMETAFILE) FitToImage(control);
    InvalidateRect(control, nullptr, TRUE);
    return old;
}

// An icon or bitmap static names its picture in its text: the picture is
// loaded from the module that made the control.
void LoadNamedImage(HWND control, const CREATESTRUCTW& cs)
{
    const LONG kind = cs.style & SS_TYPEMASK;
    if ((kind != SS_ICON && kind != SS_BITMAP) || !cs.lpszName || !cs.hInstance) return;
    LPCWSTR name = cs.lpszName;
    // A name may be a string, an integer resource, or the value 0xFFFF followed by an ordinal, as
    // dialog templates write it. With 0xFFFF and then 101, the name becomes MAKEINTRESOURCEW(101).
    // The IS_INTRESOURCE test comes first because such a name is a number and must not be read
    // through as a pointer.
    if (!IS_INTRESOURCE(name) && name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
    else if (!IS_INTRESOURCE(name) && !name[0]) return;
    HANDLE image = nullptr;
    if (kind == SS_ICON) {
        image = LoadImageW(cs.hInstance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
        // The name may belong to a cursor instead, which an icon static can show as well.
        if (!image) image = LoadImageW(cs.hInstance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
    } else {
        image = LoadImageW(cs.hInstance, name, IMAGE_BITMAP, 0, 0, 0);
    }
    // When loading fails the control stays without a picture, and its creation still succeeds.
    if (image) SetImage(control, kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, image);
}

LRESULT Create(HWND control, WPARAM wParam, LPARAM lParam)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (!cs) return DefWindowProcW(control, WM_NCCREATE, wParam, lParam);
    // The name is removed from a copy, so the creator's structure is left as it was.
    // LoadNamedImage reads the name later from the structure that comes with WM_CREATE.
    CREATESTRUCTW copy = *cs;
    // A picture's name is not a label.
    if (IsImageKind(cs->style & SS_TYPEMASK)) copy.lpszName = nullptr;
    return DefWindowProcW(control, WM_NCCREATE, wParam, reinterpret_cast<LPARAM>(&copy));
}

LRESULT HitTest(HWND control, WPARAM wParam, LPARAM lParam)
{
    // A static that does not notify lets the mouse through to what lies
    // behind it.
    if (!(Style(control) & SS_NOTIFY)) return HTTRANSPARENT;
    return DefWindowProcW(control, WM_NCHITTEST, wParam, lParam);
}

// Clicks are reported to the parent just for statics with SS_NOTIFY; the default handling runs in
// either case. The double click depends on CS_DBLCLKS in the class style, without which
// WM_LBUTTONDBLCLK is not generated.
LRESULT Mouse(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Style(control) & SS_NOTIFY) {
        if (message == WM_LBUTTONDOWN) Notify(control, STN_CLICKED);
        else if (message == WM_LBUTTONDBLCLK) Notify(control, STN_DBLCLK);
    }
    return DefWindowProcW(control, message, wParam, lParam);
}

LRESULT Enable(HWND control, WPARAM enabled)
{
    if (Style(control) & SS_NOTIFY) Notify(control, enabled ? STN_ENABLE : STN_DISABLE);
    // A label turns grey when disabled, so the change of state has to be painted.
    InvalidateRect(control, nullptr, TRUE);
    return 0;
}

std::u16string TextOf(HWND control)
{
    const int n = GetWindowTextLengthW(control);
    // The buffer has room for the terminator that GetWindowTextW writes, and the resize below
    // takes it off again: a text of 5 characters uses a buffer of 6 and ends with length 5.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(control, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Turns style bits into DrawTextW flags in steps, where a later step may undo an earlier one.
// SS_CENTER with SS_CENTERIMAGE starts as expanded tabs, centred and word-broken; the second style
// then swaps word breaking for a single line centred vertically.
UINT TextFormat(LONG style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    // This case assigns instead of adding, so a simple label loses tab expansion as well as
    // wrapping and clipping.
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE | DT_NOCLIP; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER works with DT_SINGLELINE alone, so word breaking has to go.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // A label cut with an ellipsis stays on its lines.
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
    default: break;
    }
    return format;
}

void PaintText(HWND control, HDC dc, RECT area, HBRUSH background)
{
    const LONG style = Style(control);
    FillRect(dc, &area, background);
    const std::u16string text = TextOf(control);
    if (text.empty()) return;
    SetBkMode(dc, TRANSPARENT);
    // This comes after the parent has chosen its colours, so on a disabled label grey replaces the
    // parent's text colour.
    if (!IsWindowEnabled(control)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = TextFormat(style);
    if (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_RTLREADING) format |= DT_RTLREADING;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
}

void PaintImage(HWND control, HDC dc, const RECT& area, HBRUSH background)
{
    FillRect(dc, &area, background);
    const StaticState& s = StateOf(control);
    if (!s.image) return;
    if (s.imageType == kImageMetafile) {
        // A metafile is stretched over the control.
        PlayEnhMetaFile(dc, static_cast<HENHMETAFILE>(s.image), &area);
        return;
    }
    const SIZE size = ImageSize(s);
    int x = area.left, y = area.top;
    if (Style(control) & SS_CENTERIMAGE) {
        // A 32-pixel icon in an area 100 wide starts at (100 - 32) / 2 = 34. A picture larger than
        // the area gets a negative offset and is cut on both sides.
        x += (area.right - area.left - size.cx) / 2;
        y += (area.bottom - area.top - size.cy) / 2;
    }
    if (s.imageType == IMAGE_ICON) {
        DrawIconEx(dc, x, y, static_cast<HICON>(s.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s.image);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory context before that is deleted, so that the bitmap is
    // free to be selected elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// The filled rectangles and frames in the colours of the window frame, the
// shadow and the window background.
int ShadeOf(LONG kind)
{
    switch (kind) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME: return COLOR_WINDOWFRAME;
    case SS_GRAYRECT:
    case SS_GRAYFRAME: return COLOR_3DSHADOW;
    default: return COLOR_WINDOW;
    }
}

void PaintShape(LONG kind, HDC dc, RECT area, HBRUSH background)
{
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    // GetSysColorBrush lends a brush that belongs to the system, so it is not deleted after use.
    case SS_WHITERECT: FillRect(dc, &area, GetSysColorBrush(ShadeOf(kind))); break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: FrameRect(dc, &area, GetSysColorBrush(ShadeOf(kind))); break;
    case SS_ETCHEDHORZ:
        FillRect(dc, &area, background);
        DrawEdge(dc, &area, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        FillRect(dc, &area, background);
        DrawEdge(dc, &area, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &area, EDGE_ETCHED, BF_RECT); break;
    default: break;
    }
}

// The parent draws the whole item. The context it gets already has the control's font selected,
// and the area leaves out the sunken edge, if there is one. The background is not filled here.
void PaintOwnerDrawn(HWND control, HDC dc, const RECT& area)
{
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_STATIC;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = IsWindowEnabled(control) ? 0u : ODS_DISABLED;
    d.hwndItem = control;
    d.hDC = dc;
    d.rcItem = area;
    SendMessageW(GetParent(control), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

bool IsHollow(HBRUSH brush)
{
    LOGBRUSH info{};
    // GetObjectW answers the number of bytes it wrote, so a handle that is not a brush fails the
    // comparison and counts as not hollow.
    return GetObjectW(brush, sizeof info, &info) == sizeof info && info.lbStyle == BS_HOLLOW;
}

// A static on a hollow brush shows its parent through it: the parent's
// pixels beneath it become its own background.
void ShowParentBeneath(HWND control, HDC dc)
{
    HWND parent = GetParent(control);
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    HDC parentDc = GetDC(parent);
    if (!parentDc) return;
    // Copies what the parent's surface shows at this moment. Filling with the hollow brush
    // afterwards draws nothing, so these pixels remain behind the text or picture.
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, parentDc, std::min(r.left, r.right), r.top, SRCCOPY);
    ReleaseDC(parent, parentDc);
}

LRESULT Paint(HWND control)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    if (!dc) return 0;
    RECT area;
    GetClientRect(control, &area);
    const LONG style = Style(control);
    const LONG kind = style & SS_TYPEMASK;
    if (style & SS_SUNKEN) {
        DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
        // The painters get what is left inside the one-pixel edge: a client area of 100 by 20
        // becomes 1, 1, 99, 19.
        area.left += 1, area.top += 1, area.right -= 1, area.bottom -= 1;
    }
    HFONT font = StateOf(control).font;
    HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    // The parent chooses the colours: the text colour it sets on the
    // context and the brush it answers.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_3DFACE));
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), WM_CTLCOLORSTATIC,
                                                              reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(control)));
    if (!background) background = GetSysColorBrush(COLOR_3DFACE);
    if (IsHollow(background)) ShowParentBeneath(control, dc);
    if (kind == SS_OWNERDRAW) PaintOwnerDrawn(control, dc, area);
    else if (IsTextKind(kind)) PaintText(control, dc, area, background);
    else if (IsImageKind(kind)) PaintImage(control, dc, area, background);
    else PaintShape(kind, dc, area, background);
    // The font belongs to whoever set it, so it is taken out of the context before painting ends.
    SelectObject(dc, oldFont);
    EndPaint(control, &ps);
    return 0;
}

bool IsFrameKind(LONG kind)
{
    return kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME || kind == SS_ETCHEDFRAME;
}

// A frame is shaped to its edge, so that the controls inside it show
// through and take the clicks.
LRESULT Resized(HWND control)
{
    if (IsFrameKind(Kind(control))) {
        RECT client;
        GetClientRect(control, &client);
        // An etched line is two pixels thick, the plain frames one. For an etched frame of 100 by
        // 50, the rectangle 2, 2, 98, 48 is cut out of the whole and a ring two pixels wide
        // remains.
        const int edge = Kind(control) == SS_ETCHEDFRAME ? 2 : 1;
        HRGN shape = CreateRectRgn(0, 0, client.right, client.bottom);
        HRGN inside = CreateRectRgn(edge, edge, client.right - edge, client.bottom - edge);
        CombineRgn(shape, shape, inside, RGN_DIFF);
        DeleteObject(inside);
        // The system owns the region once it is set, so the shape is not deleted here, unlike the
        // inner region.
        SetWindowRgn(control, shape, TRUE);
    }
    InvalidateRect(control, nullptr, TRUE);
    return 0;
}

LRESULT SetFont(HWND control, WPARAM font, LPARAM redraw)
{
    // The handle is kept as given, and Paint uses it each time, so the font must outlive its use
    // by the control. A null handle brings back the default interface font.
    StateOf(control).font = reinterpret_cast<HFONT>(font);
    if (redraw) InvalidateRect(control, nullptr, TRUE);
    return 0;
}

LRESULT SetText(HWND control, WPARAM wParam, LPARAM lParam)
{
    // The default procedure stores the text first, so the repaint finds the new label.
    const LRESULT r = DefWindowProcW(control, WM_SETTEXT, wParam, lParam);
    InvalidateRect(control, nullptr, TRUE);
    return r;
}

LRESULT GetImage(HWND control, WPARAM type)
{
    const StaticState& s = StateOf(control);
    const UINT asked = type == IMAGE_CURSOR ? IMAGE_ICON : static_cast<UINT>(type);
    // The type asked for must match the stored one: asking a bitmap static for its icon answers
    // zero, just as an empty control does.
    return asked == s.imageType ? reinterpret_cast<LRESULT>(s.image) : 0;
}

LRESULT Forget(HWND control, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window gets, so its entry goes here. Otherwise a later
    // window given the same handle value could find the old font and picture.
    g_statics.Forget(control);
    return DefWindowProcW(control, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return Create(control, wParam, lParam);
    case WM_CREATE:
        if (lParam) LoadNamedImage(control, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HitTest(control, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Mouse(control, message, wParam, lParam);
    case WM_ENABLE: return Enable(control, wParam);
    case WM_SETFONT: return SetFont(control, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(control).font);
    case WM_SETTEXT: return SetText(control, wParam, lParam);
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetImage(control, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON: return GetImage(control, IMAGE_ICON);
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(SetImage(control, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE: return GetImage(control, wParam);
    case WM_SIZE: return Resized(control);
    // Says that the background is dealt with, so the system does not erase it before WM_PAINT and
    // cause a flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(control);
    case WM_NCDESTROY: return Forget(control, wParam, lParam);
    default: return DefWindowProcW(control, message, wParam, lParam);
    }
}

void RegisterStaticClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = StaticProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_STATICW;
    qvplatform::RegisterSystemClass(wc, 0);
}

[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterStaticClass);

} // namespace

// A class name may be an atom passed in place of a pointer. It is turned away before any character
// is read. The comparison ignores case, as window class names do.
bool qvplatform::IsStaticClassName(LPCWSTR className)
{
    if (!className || IS_INTRESOURCE(className)) return false;
    return EqualsIgnoreCase(WideView(className), WStringView(WC_STATICW));
}

// True for statics of a kind other than text, and for labels with SS_NOPREFIX, whose ampersands
// are plain characters. A label that does read ampersands gives false, and so does a window of
// another class.
bool qvplatform::IsStaticWithoutMnemonic(HWND control)
{
    // A longer class name is cut to 15 characters, which still cannot equal the six of "Static".
    WCHAR className[16] = {};
    if (GetClassNameW(control, className, 16) <= 0 || !IsStaticClassName(className)) return false;
    return !IsTextKind(Kind(control)) || (Style(control) & SS_NOPREFIX);
}
