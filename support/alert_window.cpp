// The balloon alert window, the caption strip and the Bezier control points.

#include "support/alert_window.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "support/startup.h"
#include "support/strings.h"
#include "support/themes.h"

namespace {

// RegisterBalloonClass looks for this name before registering, and AlertWindowEx creates the
// window by it, so both must use the same constant.
constexpr const WCHAR* kBalloonClass = u"{83E87AB0-0807-47D4-8688-1D1723AFF496}";
// Width of the strip beside the body that the pointer takes up; it is added to the window's width
// and shifts body and text when the pointer is on the left.
constexpr int kPointerWidth = 18;
// The pointer joins the body between y = 15 and y = 33 in BalloonPolygon; at 45 high, the lower
// corner cut at y = 43 still lies below that joint.
constexpr int kMinimumHeightWithPointer = 45;
// The tooltip class's balloon parts.
constexpr int kThemeBalloonPart = 3;
constexpr int kThemeBalloonTitlePart = 4;
constexpr int kThemeBorderColour = 3801;
constexpr int kThemeTextColour = 3803;

// One per balloon window, held in its extra bytes; freed on its final
// destruction.
struct AlertBalloon {
    // A private copy made with new[], at most ALERT_MAX_TEXT characters long; freed by
    // FreeBalloon, or by AlertWindowEx when no window could be made.
    WCHAR* text = nullptr;
    // 0 for a plain box, so the layout sums need no separate case.
    int pointerWidth = 0;
    int textWidth = 0;
    bool noPointer = false;
    // Chosen by PlaceBalloon, and needed by the region and by painting.
    bool pointerRight = false;
    bool rightToLeft = false;
    // Gets the focus back when the balloon goes, and the character that closed it. May be null,
    // and may be destroyed earlier, so it is tested with IsWindow before use.
    HWND focus = nullptr;
    // Null when no theme data was opened; the system colours are used then.
    HTHEME theme = nullptr;
    bool closing = false;  // set once destruction began, so it begins once
};

// Null while CreateWindowExW is still running and again after FreeBalloon, so message handlers
// must test the result.
AlertBalloon* BalloonOf(HWND window) { return reinterpret_cast<AlertBalloon*>(GetWindowLongPtrW(window, 0)); }

// "MS Shell Dlg 2" at 9 points for the screen, bold for the title.
HFONT MakeBalloonFont(bool bold)
{
    HDC screen = GetDC(nullptr);
    // At 96 dots per inch this gives -12, at 120 it gives -15. The negative sign asks for the
    // character height without internal leading.
    const int height = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       u"MS Shell Dlg 2");
}

// Measures the font currently selected into dc, so the caller must select the right one first.
int LineHeight(HDC dc)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight + metrics.tmExternalLeading;
}

// Calls each(start, length) for the carriage-return separated lines.
template <typename Each>
void ForEachLine(const WCHAR* text, Each each)
{
    // Text must not be null. "a\rb" gives two lines, an empty string one empty line, and a
    // trailing carriage return an extra empty line. A line feed does not separate lines; it stays
    // in the line's text.
    const WCHAR* start = text;
    for (const WCHAR* at = text;; ++at) {
        if (*at == u'\r' || *at == u'\0') {
            each(start, static_cast<int>(at - start));
            if (*at == u'\0') return;
            start = at + 1;
        }
    }
}

// Owns both fonts for one measuring or painting pass. The device context must have its old font
// back before this object goes, since a selected font should not be deleted. Pass it by reference:
// a copy would delete the same handles again.
struct BalloonFonts {
    HFONT title = MakeBalloonFont(true);
    HFONT text = MakeBalloonFont(false);
    ~BalloonFonts()
    {
        DeleteObject(title);
        DeleteObject(text);
    }
};

// The top of the first message line: below the title when there is one.
int FirstLineTop(HDC dc, const BalloonFonts& fonts, bool hasTitle)
{
    if (!hasTitle) return 6;
    HGDIOBJ old = SelectObject(dc, fonts.title);
    // 6 pixels above the title and 6 below it. MeasureBalloon adds the same amount to the height,
    // so the two must change together.
    const int top = LineHeight(dc) + 12;
    SelectObject(dc, old);
    return top;
}

// The size of title and message: the widest of them, and the height of the
// title part and of one line more than the message has.
SIZE MeasureBalloon(const WCHAR* title, const WCHAR* text)
{
    // Both this function and PaintText build their fonts with BalloonFonts, so the measured width
    // fits what is drawn later.
    BalloonFonts fonts;
    HDC dc = GetDC(nullptr);
    SIZE size{0, 0};
    const bool hasTitle = title && title[0];
    if (hasTitle) {
        HGDIOBJ old = SelectObject(dc, fonts.title);
        SIZE extent{};
        GetTextExtentPoint32W(dc, title, StrLength(title), &extent);
        size.cx = extent.cx;
        size.cy = LineHeight(dc) + 12;
        SelectObject(dc, old);
    }
    HGDIOBJ old = SelectObject(dc, fonts.text);
    int lines = 0;
    ForEachLine(text, [&](const WCHAR* line, int length) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, line, length, &extent);
        size.cx = std::max(size.cx, extent.cx);
        ++lines;
    });
    // With a line height of 14 and no title, two message lines give 3 * 14 = 42; the additional
    // line leaves room above and below the text.
    size.cy += (lines + 1) * LineHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// The 11 points of the balloon's outline in window coordinates.
void BalloonPolygon(int width, int height, int pointer, bool pointerRight, POINT points[11])
{
    // Corners are cut by 2 pixels. With the pointer on the left the body starts at x = a and the
    // tip is at (0, 15); on the right the body ends at g = w - a and the tip is at (w, 15). With a
    // = 0 the tip falls on the body's edge and a plain box remains.
    const int w = width, h = height, a = pointer;
    if (!pointerRight) {
        const POINT left[11] = {{0, 15}, {a, 15}, {a, 2},     {a + 2, 0}, {w - 2, 0}, {w, 2},
                                {w, h - 2}, {w - 2, h}, {a + 2, h}, {a, h - 2}, {a, 33}};
        std::copy(left, left + 11, points);
    } else {
        const int g = w - a;
        const POINT right[11] = {{2, 0},     {g - 2, 0}, {g, 2}, {g, 15},    {w, 15}, {g, 33},
                                 {g, h - 2}, {g - 2, h}, {2, h}, {0, h - 2}, {0, 2}};
        std::copy(right, right + 11, points);
    }
}

// The channels are passed one by one because COLORREF keeps red in its lowest byte, unlike the
// ARGB value inside Color; the result is opaque.
Gdiplus::Color ToGdiplus(COLORREF c) { return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The outline as the window's region has it: mirrored for a right-to-left
// balloon with a pointer, whose coordinates run from its right edge.
void BalloonOutline(const AlertBalloon& balloon, int width, int height, POINT points[11])
{
    // The region of a mirrored window is measured from its right edge. At width 149 a pointer tip
    // at x = 149 becomes 0, the right edge on screen, where PaintBody draws it unmirrored.
    BalloonPolygon(width, height, balloon.pointerWidth, balloon.pointerRight, points);
    if (balloon.rightToLeft && !balloon.noPointer)
        for (int i = 0; i < 11; ++i) points[i].x = width - points[i].x;
}

// The balloon's body: anti-aliased through GDI+, or plain GDI when GDI+ is
// not running.
void PaintBody(HWND window, HDC dc, const AlertBalloon& balloon, const RECT& client)
{
    POINT outline[11];
    BalloonPolygon(client.right, client.bottom, balloon.pointerWidth, balloon.pointerRight, outline);
    Gdiplus::Point points[11];
    for (int i = 0; i < 11; ++i) {
        // The right-most and bottom-most points one pixel inwards, so the
        // outline lies inside the region.
        outline[i].x = std::min<LONG>(outline[i].x, client.right - 1);
        // In a client area 149 by 45, x = 149 becomes 148 and y = 45 becomes 44; smaller
        // coordinates stay as they are.
        outline[i].y = std::min<LONG>(outline[i].y, client.bottom - 1);
        points[i] = Gdiplus::Point(outline[i].x, outline[i].y);
    }
    COLORREF border = GetSysColor(COLOR_3DDKSHADOW);
    if (balloon.theme) {
        MyGetThemeColor(balloon.theme, kThemeBalloonPart, 1, kThemeBorderColour, &border);
        // The theme paints only the rectangular body, without the strip that holds the pointer.
        RECT body = client;
        if (balloon.pointerRight) body.right -= balloon.pointerWidth;
        else body.left += balloon.pointerWidth;
        MyDrawThemeBackground(balloon.theme, dc, kThemeBalloonPart, 1, &body, nullptr);
    }
    Gdiplus::Graphics graphics(dc);
    // Fails when GDI+ has not been started; control then falls through to the plain GDI drawing
    // below.
    if (graphics.GetLastStatus() == Gdiplus::Ok) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        if (!balloon.theme) {
            const Gdiplus::Color back = ToGdiplus(GetSysColor(COLOR_INFOBK));
            Gdiplus::RectF box(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
            // Both ends have the same colour, so the fill is even.
            Gdiplus::LinearGradientBrush brush(box, back, back, Gdiplus::LinearGradientModeVertical);
            graphics.FillPolygon(&brush, points, 11);
        }
        Gdiplus::Pen pen(ToGdiplus(border), 1.0f);
        graphics.DrawPolygon(&pen, points, 11);
        return;
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    HPEN pen = CreatePen(PS_SOLID, 1, border);
    // The null brush keeps the themed background, which Polygon would otherwise fill over.
    HGDIOBJ oldBrush = SelectObject(dc, balloon.theme ? GetStockObject(NULL_BRUSH) : brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, outline, 11);
    // The old objects go back first, as GDI objects must not be deleted while selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    (void)window;
}

void PaintText(HWND window, HDC dc, const AlertBalloon& balloon)
{
    BalloonFonts fonts;
    WCHAR title[256] = {};
    // The title is not kept in AlertBalloon: it is the window's text, set at creation, of which at
    // most 255 characters are drawn.
    GetWindowTextW(window, title, 256);
    // 12 pixels inside the body: x = 30 with the pointer on the left (18 + 12), otherwise 12.
    // AlertWindowEx allows for this margin on both sides.
    const int x = balloon.pointerRight ? 12 : balloon.pointerWidth + 12;
    COLORREF textColour = GetSysColor(COLOR_INFOTEXT);
    SetBkMode(dc, TRANSPARENT);
    // Selected even without a title, so that old holds the original font, which is restored before
    // fonts is destroyed.
    HGDIOBJ old = SelectObject(dc, fonts.title);
    if (title[0]) {
        COLORREF titleColour = textColour;
        if (balloon.theme) MyGetThemeColor(balloon.theme, kThemeBalloonTitlePart, 1, kThemeTextColour, &titleColour);
        SetTextColor(dc, titleColour);
        TextOutW(dc, x, 6, title, StrLength(title));
    }
    int y = FirstLineTop(dc, fonts, title[0] != 0);
    SelectObject(dc, fonts.text);
    SetTextColor(dc, textColour);
    const int step = LineHeight(dc);
    ForEachLine(balloon.text, [&](const WCHAR* line, int length) {
        TextOutW(dc, x, y, line, length);
        y += step;
    });
    SelectObject(dc, old);
}

void PaintBalloon(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when there is no record, because they validate the window;
    // otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    if (AlertBalloon* balloon = BalloonOf(window)) {
        // Drawn in plain window coordinates, where the region lies on the
        // screen, whatever the layout: GDI+ does not follow a mirrored context.
        if (balloon->rightToLeft) SetLayout(dc, 0);
        RECT client;
        GetClientRect(window, &client);
        PaintBody(window, dc, *balloon, client);
        PaintText(window, dc, *balloon);
    }
    EndPaint(window, &paint);
}

// Destroying the window can take the focus from it and bring WM_KILLFOCUS back here, so the flag
// is set before DestroyWindow and the nested call returns at once.
void CloseBalloon(HWND window)
{
    AlertBalloon* balloon = BalloonOf(window);
    if (balloon && balloon->closing) return;
    if (balloon) balloon->closing = true;
    DestroyWindow(window);
}

// Called for WM_NCDESTROY, the window's last message. Frees what AlertWindowEx handed over to the
// window: theme, text and record.
void FreeBalloon(HWND window)
{
    AlertBalloon* balloon = BalloonOf(window);
    if (!balloon) return;
    // Cleared first, so messages arriving during the rest of the clean-up find no record instead
    // of a freed one.
    SetWindowLongPtrW(window, 0, 0);
    if (balloon->theme) MyCloseThemeData(balloon->theme);
    HWND focus = balloon->focus;
    delete[] balloon->text;
    delete balloon;
    // Done last, from a local copy, because moving the focus can run other window procedures and
    // the record is already gone.
    if (focus && IsWindow(focus)) SetFocus(focus);
}

LRESULT CALLBACK BalloonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_KILLFOCUS:
        CloseBalloon(window);
        return 0;
    case WM_CHAR: {
        // The keystroke is not lost: it goes on to the focus control.
        AlertBalloon* balloon = BalloonOf(window);
        // Read before CloseBalloon, which destroys the window and with it the record.
        HWND focus = balloon ? balloon->focus : nullptr;
        CloseBalloon(window);
        if (focus && IsWindow(focus)) SendMessageW(focus, WM_CHAR, wParam, lParam);
        return 0;
    }
    case WM_NCDESTROY:
        FreeBalloon(window);
        break;
    case WM_PAINT:
        PaintBalloon(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterBalloonClass(HINSTANCE instance)
{
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // A second registration would fail with ERROR_CLASS_ALREADY_EXISTS, so an existing class
    // counts as success. Checking first also avoids creating another background brush.
    if (GetClassInfoExW(instance, kBalloonClass, &known)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BalloonProc;
    // Room for the one pointer that BalloonOf reads at offset 0.
    wc.cbWndExtra = sizeof(AlertBalloon*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The colour key: where nothing is painted, the balloon is transparent.
    wc.hbrBackground = CreateSolidBrush(ALERT_COLOUR_KEY);
    wc.lpszClassName = kBalloonClass;
    return RegisterClassExW(&wc) != 0;
}

// The dialog item of an id, or null when the id names none.
HWND ItemOrNull(HWND dialog, INT id) { return id > 0 ? GetDlgItem(dialog, id) : nullptr; }

// The window's top left corner in screen coordinates, and the side its pointer is on.
struct Placement {
    int x = 0;
    int y = 0;
    bool pointerRight = false;
};

// Picks a base position (centred on the dialog, next to the cursor, or at the anchor's right
// edge), then moves the balloon to the anchor's other side where needed. ALERT_CENTRED outranks
// the anchor.
Placement PlaceBalloon(HWND dialog, HWND anchor, DWORD flags, int width, int height, bool withPointer, bool rightToLeft)
{
    Placement at;
    const bool centred = (flags & ALERT_CENTRED) != 0;
    RECT anchorBox{};
    if (anchor) GetWindowRect(anchor, &anchorBox);
    if (centred) {
        RECT box{};
        GetWindowRect(dialog, &box);
        at.x = (box.left + box.right - width) / 2;
        at.y = (box.top + box.bottom - height) / 2;
    } else if (!anchor) {
        POINT cursor{};
        GetCursorPos(&cursor);
        at.x = cursor.x + 16;
        at.y = cursor.y - 8;
    } else {
        // Overlaps the anchor by 10 pixels, so the pointer's tip lies on the control.
        at.x = anchorBox.right - 10;
        at.y = anchorBox.top;
    }
    // The tip is 15 pixels below the window's top, so it ends up 11 below the anchor's top, or 3
    // below the cursor.
    if (!centred && withPointer) at.y -= 4;

    if (rightToLeft) {
        at.pointerRight = true;
        if (anchor && !centred) {
            // Right-to-left balloons go left of the anchor first. With the anchor's left at 100
            // and width 149, x is -39, off the screen, so the balloon returns to the right side
            // with its pointer on the left.
            at.x = anchorBox.left - width + 10;
            if (at.x < 0) {
                at.pointerRight = false;
                at.x = anchorBox.right - 10;
            }
        }
    } else if (!(flags & (ALERT_CENTRED | ALERT_NO_FLIP)) && anchor &&
               at.x + width - 15 > GetSystemMetrics(SM_CXSCREEN)) {
        // Up to 15 pixels may hang over the screen's edge before the side changes. On a 1920 wide
        // screen, with the anchor's right at 1800 and width 149, 1790 + 149 - 15 = 1924 is too
        // far, so the balloon moves to the left.
        at.pointerRight = true;
        at.x = anchorBox.left - width + 10;
    }
    return at;
}

}  // namespace

// Builds the record, creates a hidden window of no size, hands the record to it, then measures,
// places, shapes and shows it. Returns null for null or empty text and when memory or the window
// cannot be had. The caller need not free anything: the balloon closes itself on a click, a key or
// loss of focus.
HWND AlertWindowEx(HWND dialog, INT anchorId, INT focusId, LPCWSTR text, LPCWSTR title, DWORD flags)
{
    if (!text || !text[0]) return nullptr;
    auto* balloon = new (std::nothrow) AlertBalloon;
    if (!balloon) return nullptr;
    // Longer text is cut to ALERT_MAX_TEXT characters, without an error.
    const size_t length = std::min<size_t>(static_cast<size_t>(StrLength(text)), ALERT_MAX_TEXT);
    balloon->text = new (std::nothrow) WCHAR[length + 1];
    if (!balloon->text) {
        delete balloon;
        return nullptr;
    }
    std::copy(text, text + length, balloon->text);
    balloon->text[length] = u'\0';

    const LONG dialogStyle = dialog ? GetWindowLongW(dialog, GWL_EXSTYLE) : 0;
    // Either style on the dialog is enough: mirrored layout or right-to-left reading.
    balloon->rightToLeft = (dialogStyle & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) != 0;
    balloon->noPointer = (flags & ALERT_PLAIN_BOX) != 0;
    balloon->pointerWidth = balloon->noPointer ? 0 : kPointerWidth;
    balloon->theme = dialog ? MyOpenThemeData(dialog, u"TOOLTIP") : nullptr;
    balloon->focus = focusId != 0 ? GetDlgItem(dialog, focusId) : nullptr;
    HWND anchor = ItemOrNull(dialog, anchorId);

    HINSTANCE instance = qvsupport::ModuleInstance();
    HWND window = nullptr;
    if (RegisterBalloonClass(instance)) {
        // The colour key set below works only on a layered window.
        DWORD exStyle = WS_EX_LAYERED | (balloon->rightToLeft ? WS_EX_LAYOUTRTL : 0);
        window = CreateWindowExW(exStyle, kBalloonClass, title ? title : u"",
                                 WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, dialog, nullptr,
                                 instance, nullptr);
    }
    // The window does not hold the record yet, so everything gathered so far has to be freed here.
    if (!window) {
        if (balloon->theme) MyCloseThemeData(balloon->theme);
        delete[] balloon->text;
        delete balloon;
        return nullptr;
    }
    // From here on the window owns the record, and FreeBalloon releases it.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(balloon));
    // The alpha of 0 has no effect, since only LWA_COLORKEY is given.
    SetLayeredWindowAttributes(window, ALERT_COLOUR_KEY, 0, LWA_COLORKEY);

    const SIZE measured = MeasureBalloon(title, balloon->text);
    balloon->textWidth = measured.cx + 24;
    // For text 100 pixels wide: 100 + 24 for the margins, + 18 for the pointer, + 7 = 149; a plain
    // box is 131 wide.
    const int width = balloon->pointerWidth + balloon->textWidth + 6 + 1;
    int height = measured.cy + 1;
    if (!balloon->noPointer) height = std::max(height, kMinimumHeightWithPointer);

    const Placement at =
        PlaceBalloon(dialog, anchor, flags, width, height, !balloon->noPointer, balloon->rightToLeft);
    // Must be stored before the outline is built and the window shown, since both depend on the
    // pointer's side.
    balloon->pointerRight = at.pointerRight;
    SetWindowPos(window, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    POINT outline[11];
    BalloonOutline(*balloon, width, height, outline);
    // After a successful call the system owns the region, so it is not deleted here. No redraw is
    // needed because the window is still hidden.
    SetWindowRgn(window, CreatePolygonRgn(outline, 11, ALTERNATE), FALSE);
    // Unlike the SetWindowPos call above, this activates the balloon, so that a later WM_KILLFOCUS
    // can close it.
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// The control serves as both anchor and focus target. If the string cannot be loaded, the text
// stays empty and AlertWindowEx returns null.
HWND AlertWindow(HWND dialog, INT controlId, UINT stringId)
{
    WCHAR text[ALERT_MAX_TEXT + 1] = {};
    LoadStringW(qvsupport::ModuleInstance(), stringId, text, ALERT_MAX_TEXT + 1);
    return AlertWindowEx(dialog, controlId, controlId, text, u"Check input", 0);
}

INT cmdGetTitleBarHeight(HWND window)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // cmdDrawWindowTitle uses the same font and starts the text 2 pixels down, so 3 of the 5 extra
    // pixels remain below it.
    return metrics.tmHeight + metrics.tmExternalLeading + 5;
}

// Draws a caption strip of the given height directly above the child, in the parent's coordinates.
// Without a dc it borrows the parent's and releases it at the end. The result is that of the last
// drawing call: the active line's, or else the text's.
INT cmdDrawWindowTitle(HWND parent, HWND child, HDC dc, INT height, BYTE active)
{
    RECT box{};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
    const bool ownDc = dc == nullptr;
    if (ownDc) dc = GetDC(parent);
    const int h = height;

    const RECT strip{box.left, box.top - h, box.right, box.top};
    HBRUSH inactive = CreateSolidBrush(GetSysColor(COLOR_INACTIVEBORDER));
    INT status = FillRect(dc, &strip, inactive);
    status = FrameRect(dc, &strip, inactive);

    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The frame encloses strip and child. For a child at 10..110 by 40..90 and height 18, the
    // strip spans y 22..40 and Rectangle gets (9, 21, 110, 90). The null brush keeps it from
    // filling over them.
    const int frameLeft = box.left - 1, frameTop = box.top - h - 1;
    status = Rectangle(dc, frameLeft, frameTop, frameLeft + (box.right - box.left + 1),
                       frameTop + (box.bottom - box.top + h + 1));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(shadow);

    WCHAR text[260] = {};
    const int length = GetWindowTextW(child, text, 260);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_INACTIVEBORDER));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The text is clipped 40 pixels before the strip's right end.
    const RECT clip{strip.left, strip.top, strip.right - 40, strip.bottom};
    status = ExtTextOutW(dc, box.left + 4, box.top - h + 2, ETO_CLIPPED, &clip, text, length, nullptr);
    SelectObject(dc, oldFont);

    if (active) {
        HBRUSH caption = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        // One pixel high, over the frame's top edge, so it must be drawn after the frame.
        const RECT line{box.left, box.top - h - 1, box.right, box.top - h};
        status = FillRect(dc, &line, caption);
        DeleteObject(caption);
    }
    DeleteObject(inactive);
    if (ownDc) ReleaseDC(parent, dc);
    return status;
}

// Computes the control points of a smooth curve through n points, one cubic piece per neighbouring
// pair. Both output arrays need room for n - 1 entries. Returns 1, or 0 for fewer than two points,
// a null pointer or lack of memory.
INT CalcBezierSpline(INT n, const POINT* points, POINT* first, POINT* second)
{
    if (n < 2 || !points || !first || !second) return 0;
    if (n == 2) {
        // Two points give a straight line with controls at its thirds: from 0 to 30 they are 10
        // and 20. The division is in integers, so 0 to 10 gives 3 and 6.
        first[0].x = (2 * points[0].x + points[1].x) / 3;
        first[0].y = (2 * points[0].y + points[1].y) / 3;
        second[0].x = 2 * first[0].x - points[0].x;
        second[0].y = 2 * first[0].y - points[0].y;
        return 1;
    }
    const int segments = n - 1;
    std::vector<double> rhs, solution, factor;
    try {
        rhs.resize(segments);
        // Holds the x results for all segments, followed by the y results.
        solution.resize(2 * static_cast<size_t>(segments));
        factor.resize(segments);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Per coordinate, the tridiagonal system of the first control points:
    // diagonal 2, 4, ..., 4, 3.5; sub- and super-diagonal 1. Forward
    // elimination, then back substitution.
    for (int axis = 0; axis < 2; ++axis) {
        auto p = [&](int i) { return static_cast<double>(axis == 0 ? points[i].x : points[i].y); };
        rhs[0] = p(0) + 2 * p(1);
        for (int i = 1; i < segments - 1; ++i) rhs[i] = 4 * p(i) + 2 * p(i + 1);
        // The last equation is halved to bring its sub-diagonal to 1, which is where the diagonal
        // value 3.5 comes from.
        rhs[segments - 1] = (8 * p(n - 2) + p(n - 1)) / 2;
        double* x = solution.data() + static_cast<size_t>(axis) * segments;
        double diagonal = 2.0;
        x[0] = rhs[0] / diagonal;
        // For coordinates 0, 10, 20 the right side is 20, 50. Elimination gives 10, then (50 - 10)
        // / 3 = 13.33; substituting back gives 10 - 0.5 * 13.33 = 3.33.
        for (int i = 1; i < segments; ++i) {
            factor[i] = 1 / diagonal;
            diagonal = (i < segments - 1 ? 4.0 : 3.5) - factor[i];
            x[i] = (rhs[i] - x[i - 1]) / diagonal;
        }
        for (int i = 1; i < segments; ++i) x[segments - i - 1] -= factor[segments - i] * x[segments - i];
    }
    const double* fx = solution.data();
    const double* fy = solution.data() + segments;
    for (int i = 0; i < segments; ++i) {
        // The cast drops the fraction: 3.33 becomes 3 and 13.33 becomes 13.
        first[i].x = static_cast<LONG>(fx[i]);
        first[i].y = static_cast<LONG>(fy[i]);
        if (i < segments - 1) {
            // The next piece's first control mirrored at the shared point, so the direction does
            // not break there: 2 * 10 - 13.33 = 6.67, stored as 6.
            second[i].x = static_cast<LONG>(2 * points[i + 1].x - fx[i + 1]);
            second[i].y = static_cast<LONG>(2 * points[i + 1].y - fy[i + 1]);
        } else {
            // No piece follows the last one, so its control is midway between the end point and
            // its first control: (20 + 13.33) / 2 = 16.67, stored as 16.
            second[i].x = static_cast<LONG>((points[n - 1].x + fx[i]) / 2);
            second[i].y = static_cast<LONG>((points[n - 1].y + fy[i]) / 2);
        }
    }
    return 1;
}
