// Hover buttons, their tooltips and their drawing from a bitmap strip.

#include "support/custom_buttons.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "platform/user/control_state.h"
#include "support/pixels.h"
#include "support/startup.h"

namespace {

// What InitCustomButtonModule keeps, and the one tooltip window that every
// hover button of the process shares.
HINSTANCE g_tipInstance = nullptr;
// Read only when the tooltip window is created, so InitCustomButtonModule has to run before the
// first tooltip is added.
HWND g_tipOwner = nullptr;
// Created on first use. An owned popup is destroyed with its owner, so the handle may be stale and
// is checked with IsWindow before use.
HWND g_tooltip = nullptr;

constexpr DWORD kHoverAgainMs = 1; // asks for the next hover at once

qvplatform::ControlState<HoverButtonRecord> g_buttons;

// A strip read from its resource: rows top-down, each pixel blue, green,
// red, alpha.
struct Strip {
    // A width and height of 0 mark a strip that could not be read.
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;
};
// Strips by instance and id, read once; a strip that could not be read is
// kept empty, so it is not read again at every paint.
std::map<std::pair<HINSTANCE, int>, Strip>* g_strips = nullptr;

HWND Tooltip()
{
    if (g_tooltip && IsWindow(g_tooltip)) return g_tooltip;
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    // Registers the tooltip class, without which the window below could not be created.
    InitCommonControlsEx(&init);
    g_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, g_tipOwner, nullptr,
                                g_tipInstance, nullptr);
    if (g_tooltip) SendMessageW(g_tooltip, TTM_ACTIVATE, TRUE, 0);
    return g_tooltip;
}

// Takes the control out of the shared tooltip's tools, when it is one.
void ForgetTool(HWND button)
{
    if (!g_tooltip || !IsWindow(g_tooltip)) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tooltip control identifies a tool by its window and id together, so both must be formed
    // exactly as in AddToolTipButton. A control without a parent stands in for it.
    tool.hwnd = GetParent(button) ? GetParent(button) : button;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    SendMessageW(g_tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Track(HWND button, DWORD flags, DWORD hoverTime)
{
    TRACKMOUSEEVENT track{sizeof track, flags, button, hoverTime};
    TrackMouseEvent(&track);
}

LRESULT CALLBACK HoverButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    HoverButtonRecord* record = g_buttons.Find(button);
    if (!record) return DefWindowProcW(button, message, wParam, lParam);
    // Copied out because WM_NCDESTROY drops the record before the final call needs the procedure.
    const WNDPROC previous = record->previous;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSEHOVER:
        // Only the first movement after entering repaints and asks for a leave message. That
        // request is used up once the message is delivered, so each entry has to make it anew.
        if (!record->hot) {
            record->hot = 1;
            Track(button, TME_LEAVE, 0);
            InvalidateRect(button, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        record->hot = 0;
        // A hover message that follows is handled like a movement and makes the button hot again.
        Track(button, TME_HOVER, kHoverAgainMs);
        InvalidateRect(button, nullptr, FALSE);
        break;
    case WM_NCDESTROY:
        // This is the last message a window receives, so the tool, the procedure and the record
        // are all given up here. The message still goes on to the previous procedure.
        ForgetTool(button);
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        SetWindowLongPtrW(button, GWLP_USERDATA, 0);
        g_buttons.Forget(button);
        break;
    default: break;
    }
    return CallWindowProcW(previous, button, message, wParam, lParam);
}

// The pixels of a 32-bit bitmap resource, as stored: a bitmap header, then
// the rows bottom-up (top-down for a negative height). Anything else, or a
// resource shorter than its header says, gives an empty strip.
Strip ReadStrip(HINSTANCE instance, int id)
{
    Strip strip;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!found) return strip;
    const DWORD size = SizeofResource(instance, found);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    if (!data || size < sizeof(BITMAPINFOHEADER)) return strip;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    const long long width = header.biWidth;
    // Widened before the sign changes, since the lowest 32-bit value has no positive counterpart.
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (header.biSize < sizeof header || header.biSize > size || header.biBitCount != 32 ||
        (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) || width <= 0 || height <= 0 ||
        width > 0x8000 || height > 0x8000) {
        return strip;
    }
    // Bit fields of the short header follow it as three masks; the layout
    // read here is the usual blue, green, red, alpha in any case.
    const size_t offset = header.biSize + (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header ? 12 : 0);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Testing the offset first keeps the unsigned subtraction from wrapping. A strip of 64 by 16
    // pixels has 256 bytes a row and needs 4096 after the offset.
    if (offset > size || (size - offset) / rowBytes < static_cast<size_t>(height)) return strip;
    strip.width = static_cast<int>(width);
    strip.height = static_cast<int>(height);
    strip.pixels.resize(rowBytes * static_cast<size_t>(height));
    const bool bottomUp = header.biHeight > 0;
    for (long long row = 0; row < height; ++row) {
        // In a bottom-up bitmap 16 rows high, row 0 is taken from stored row 15.
        const long long stored = bottomUp ? height - 1 - row : row;
        std::memcpy(strip.pixels.data() + row * rowBytes, data + offset + stored * rowBytes, rowBytes);
    }
    return strip;
}

// The reference stays valid when more strips are read, because inserting into a std::map does not
// move its elements.
const Strip& StripOf(HINSTANCE instance, int id)
{
    if (!g_strips) g_strips = new std::map<std::pair<HINSTANCE, int>, Strip>; // kept for the process
    auto key = std::make_pair(instance, id);
    auto found = g_strips->find(key);
    if (found == g_strips->end()) found = g_strips->emplace(key, ReadStrip(instance, id)).first;
    return found->second;
}

// Adds 6 to each channel and stops at 255: 100 becomes 106, 252 becomes 255.
COLORREF Raised(COLORREF colour)
{
    auto up = [](int channel) { return static_cast<BYTE>(std::min(255, channel + 6)); };
    return RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour)));
}

void DrawFrame(HDC dc, const RECT& item, COLORREF frame, COLORREF face)
{
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HBRUSH brush = CreateSolidBrush(face);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Rectangle leaves out its right and bottom edges, so an item from 0 to 20 is painted on
    // pixels 1 to 18.
    Rectangle(dc, item.left + 1, item.top + 1, item.right - 1, item.bottom - 1);
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

} // namespace

QV_EXTERN_C INT InitCustomButtonModule(HINSTANCE instance, HWND owner)
{
    g_tipInstance = instance;
    g_tipOwner = owner;
    return 1;
}

QV_EXTERN_C INT AddToolTipButton(HWND control, INT stringId)
{
    if (!IsWindow(control)) return 0;
    HWND tip = Tooltip();
    if (!tip) return 0;
    // One tool per control: a second call gives it the new text.
    ForgetTool(control);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The id is a window handle, and the tooltip subclasses that window to see its mouse messages,
    // so none have to be relayed.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control) ? GetParent(control) : control;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = g_tipInstance;
    // A string id in place of a pointer; the tooltip loads the text from the instance in hinst.
    tool.lpszText = MAKEINTRESOURCEW(stringId);
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) ? 1 : 0;
}

QV_EXTERN_C INT AddToolTipButtonEx(HWND dialog, INT itemId, INT stringId)
{
    // An unknown item gives a null handle, which AddToolTipButton answers with 0.
    return IsWindow(dialog) ? AddToolTipButton(GetDlgItem(dialog, itemId), stringId) : 0;
}

QV_EXTERN_C INT InitCustomButton(HWND button, INT bitmapId, INT tooltipStringId)
{
    if (!IsWindow(button)) return 0;
    // A known button only gets its new bitmap id. Subclassing it again would store HoverButtonProc
    // as its own predecessor and make it call itself without end.
    if (HoverButtonRecord* known = g_buttons.Find(button)) {
        known->bitmapId = bitmapId;
    } else {
        HoverButtonRecord& record = g_buttons.Of(button);
        record.bitmapId = bitmapId;
        record.hot = 0;
        record.checked = 0;
        record.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HoverButtonProc)));
        // The window holds the record's address until WM_NCDESTROY clears it, so the record must
        // not move while the button exists.
        SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
    }
    // A negative id means no new tooltip. The result is 1 even when the tooltip could not be
    // added.
    if (tooltipStringId >= 0) AddToolTipButton(button, tooltipStringId);
    return 1;
}

QV_EXTERN_C INT InitCustomButtonEx(HWND dialog, INT itemId, INT bitmapId, INT tooltipStringId)
{
    return IsWindow(dialog) ? InitCustomButton(GetDlgItem(dialog, itemId), bitmapId, tooltipStringId) : 0;
}

QV_EXTERN_C INT DrawButtonBitmap(const DRAWITEMSTRUCT* item, INT bitmapId, INT imageIndex, BYTE hot, BYTE checked,
                                 INT faceColourIndex)
{
    if (!item || !item->hDC) return 0;
    HDC dc = item->hDC;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    COLORREF frame = 0, face = 0;
    if (checked) {
        frame = GetSysColor(COLOR_ACTIVECAPTION);
        face = GetSysColor(COLOR_BTNHIGHLIGHT);
        // A checked button already has the highlighted colours, so pressing or hovering shows as a
        // slightly lighter shade of them.
        if (pressed || hot) {
            frame = Raised(frame);
            face = Raised(face);
        }
    } else if (pressed || hot) {
        frame = GetSysColor(COLOR_ACTIVECAPTION);
        face = GetSysColor(COLOR_BTNHIGHLIGHT);
    } else {
        // Frame and face share one colour, so an idle button shows no outline.
        frame = face = GetSysColor(faceColourIndex);
    }
    const RECT& box = item->rcItem;
    DrawFrame(dc, box, frame, face);

    const Strip& strip = StripOf(qvsupport::ModuleInstance(), bitmapId);
    const int side = strip.height;
    // The strip is a row of squares as wide as it is high: 64 by 16 pixels hold images 0 to 3. The
    // background has already been drawn when this returns 0.
    if (side <= 0 || imageIndex < 0 || imageIndex >= strip.width / side) return 0;
    // Centres the image: a side of 16 in a box 30 wide starts 7 pixels in.
    const int left = box.left + (box.right - box.left - side) / 2;
    const int top = box.top + (box.bottom - box.top - side) / 2;
    // Blue comes first to match the byte order of the strip's pixels.
    const int faceChannel[3] = {GetBValue(face), GetGValue(face), GetRValue(face)};
    for (int y = 0; y < side; ++y) {
        const BYTE* row = strip.pixels.data() + (static_cast<size_t>(y) * strip.width + imageIndex * side) * 4;
        for (int x = 0; x < side; ++x) {
            const BYTE* p = row + x * 4;
            const int alpha = p[3];
            int source[3] = {p[0], p[1], p[2]};
            if (disabled) {
                // Half the average brightness plus 128 gives a pale grey: black becomes 128, white
                // 255, and channels of 100, 150 and 200 become 203.
                const int grey = (p[0] + p[1] + p[2]) / 6 + 128;
                source[0] = source[1] = source[2] = grey;
            }
            int out[3];
            // Weighs image against face by alpha: 200 over 240 at alpha 128 gives 56080 / 255,
            // which is 219. Alpha 0 leaves the face colour.
            for (int c = 0; c < 3; ++c) out[c] = (source[c] * alpha + faceChannel[c] * (255 - alpha)) / 255;
            // RGB takes red first, so the blue-first channels are passed in reverse.
            MySetPixel(dc, left + x, top + y, RGB(out[2], out[1], out[0]));
        }
    }
    return 1;
}
