/*
 * Builds, sizes, paints and destroys a small child window of text lines, and can draw the same box
 * into a graph's drawing context. A heap record holds the text, its split lines and the requested
 * place, and its pointer sits in the window's extra bytes. Creation passes the record through
 * WM_CREATE, which makes the window its owner, and WM_DESTROY frees it. Setting a text refills
 * lines and size together, because painting and measuring read the split lines and not the raw
 * text. The registration flag and the record counter are plain globals without locking, so the
 * calls belong on one thread.
 */
#include "app/graphs/popup_text.h"

#include <algorithm>
#include <new>

#include "app/base/fonts.h"
#include "app/base/text_fields.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/shapes.h"
#include "app/graphs/text_drawing.h"

namespace {

constexpr int32_t kBoxFillElement = 21;
constexpr int32_t kBoxOutlineElement = 20;
constexpr int32_t kBoxTextElement = 9;
constexpr double kBoxPenWidth = 0.5;

bool g_classRegistered = false;
// Raised in NewRecord and lowered in FreeRecord, so it returns to zero when every record has been
// freed.
int32_t g_liveRecords = 0;

// What CreatePopupTextWindow hands to WM_CREATE: the record, and whether the
// window took it.
struct PopupCreation {
    PopupTextRecord* record;
    // Tells the creator who frees the record after a failed creation: while false it is still the
    // creator's, once true WM_DESTROY has that duty.
    bool taken;
};

// Reads the pointer from offset 0 of the window's extra bytes. It is null before WM_CREATE has
// stored it and again once WM_DESTROY has cleared it, and it means something only for windows of
// this class.
PopupTextRecord* RecordOf(HWND window)
{
    return reinterpret_cast<PopupTextRecord*>(GetWindowLongPtrW(window, 0));
}

PopupTextRecord* NewRecord(int32_t x, int32_t y, WideView text)
{
    auto* record = new (std::nothrow) PopupTextRecord{};
    if (!record) return nullptr;
    record->x = x;
    record->y = y;
    record->text.assign(text.view());
    // The cap is applied before the one is added, so the sum cannot overflow 32 bits. A text of 3
    // characters gives 4.
    record->length = static_cast<int32_t>(std::min<size_t>(record->text.size(), INT32_MAX - 1)) + 1;
    record->lines = SplitPopupText(text);
    ++g_liveRecords;
    return record;
}

// Takes the caller's pointer by reference and clears it, so a second call with the same variable
// neither deletes nor counts twice.
void FreeRecord(PopupTextRecord*& record)
{
    if (!record) return;
    delete record;
    record = nullptr;
    --g_liveRecords;
}

bool RegisterPopupClass()
{
    if (g_classRegistered) return true;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The class may already exist in the process although the flag is still false. Registering the
    // name a second time would fail, so an existing class counts as success.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kPopupTextClassName, &existing)) {
        g_classRegistered = true;
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_HREDRAW;
    wc.lpfnWndProc = PopupTextWindowProc;
    // Room for one 64-bit pointer, the record. Windows fills the extra bytes with zero, so
    // RecordOf gives null until WM_CREATE has run.
    wc.cbWndExtra = 8;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    wc.lpszClassName = kPopupTextClassName;
    g_classRegistered = RegisterClassExW(&wc) != 0;
    return g_classRegistered;
}

// The screen font of the box, made for one measurement or paint.
HFONT MakePopupFont()
{
    LOGFONTW font{};
    BuildLogFont(kPopupFontPoints, 0, font);
    return CreateFontIndirectW(&font);
}

// Needs the font to be selected into the context first. Returns 0 when the metrics cannot be read,
// so a caller must check before dividing by it.
int32_t LineHeight(HDC dc)
{
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) return 0;
    return metrics.tmHeight + metrics.tmExternalLeading;
}

int32_t Extent(HDC dc, const std::u16string& text)
{
    SIZE size{};
    if (text.empty()) return 0;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), &size);
    return size.cx;
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// a + (b - a - 1) x offset / span, in 64 bits, truncated toward zero and
// held to 32 bits.
int32_t MapInto(int32_t a, int32_t b, int64_t offset, int64_t span)
{
    // The span must not be zero; DrawPopupIntoGraph turns away empty areas first. With a = 100, b
    // = 500, offset 50 and span 200 this gives 100 + 399 x 50 / 200 = 199. The one taken off b
    // makes an offset equal to the span land on the last pixel inside, 499.
    const int64_t value = a + (static_cast<int64_t>(b) - a - 1) * offset / span;
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kDeviceCoordinateLimit, kDeviceCoordinateLimit));
}

} // namespace

std::vector<std::u16string> SplitPopupText(WideView text)
{
    std::vector<std::u16string> lines;
    const std::u16string_view all = text.view();
    size_t start = 0;
    // The last unit is never written: every line read is terminated.
    WCHAR line[kPopupLineLength + 1] = {};
    // Line n of the text is line 0 of what follows its n-th carriage
    // return: one pass over the text, whatever the number of lines.
    while (start <= all.size()) {
        const std::u16string_view rest = all.substr(start);
        if (!GetNthTextLine(WideView(rest), 0, WideSpan(line, kPopupLineLength))) break;
        lines.emplace_back(WideView(line).view());
        // The search runs over the remaining text and not over the cut line, so the tail of an
        // overlong line is skipped instead of turning up as a line of its own. For "ab\rcd" the
        // return is at 2 and the next start is 3, so each round moves forward and the loop ends.
        const size_t end = rest.find(u'\r');
        if (end == std::u16string_view::npos) break;
        start += end + 1;
    }
    return lines;
}

// Selects the same font that PaintPopupText uses, so the size fits what is painted. Without a
// device context the result is just the border allowance.
SIZE MeasurePopupText(HWND window, const PopupTextRecord& record)
{
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (dc) {
        HFONT font = MakePopupFont();
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        int32_t widest = 0;
        for (const std::u16string& line : record.lines) widest = std::max(widest, Extent(dc, line));
        const int64_t height = static_cast<int64_t>(LineHeight(dc)) * static_cast<int64_t>(record.lines.size());
        // PaintPopupText puts one blank before each line; the second blank leaves the same room on
        // the right.
        size.cx = widest + Extent(dc, u"  ");
        size.cy = static_cast<LONG>(std::min<int64_t>(height, kDeviceCoordinateLimit));
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a device context.
        if (previous) SelectObject(dc, previous);
        if (font) DeleteObject(font);
        ReleaseDC(window, dc);
    }
    size.cx += 2 * GetSystemMetrics(SM_CXBORDER) + 2;
    // Both borders plus two pixels: painting starts one pixel down, which leaves one below the
    // last line.
    size.cy += 2 * GetSystemMetrics(SM_CYBORDER) + 2;
    return size;
}

HWND CreatePopupTextWindow(HWND parent, int32_t x, int32_t y, WideView text)
{
    if (!IsWindow(parent)) return nullptr;
    // In a right-to-left interface the point is counted from the right.
    x = MirrorClientX(parent, x);
    if (!RegisterPopupClass()) return nullptr;
    // This can live on the stack because CreateWindowExW delivers WM_CREATE before it returns, and
    // the window procedure keeps the record pointer but not the address of this structure.
    PopupCreation creation{NewRecord(x, y, text), false};
    if (!creation.record) return nullptr;
    // The window starts at one pixel by one, since measuring needs its device context. The real
    // size follows from MoveWindow below.
    HWND window = CreateWindowExW(0, kPopupTextClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER,
                                  x, y, 1, 1, parent, nullptr, GetModuleHandleW(nullptr), &creation);
    if (!window) {
        // A window that never took its record leaves none behind; one that
        // took it freed it when it was destroyed.
        if (!creation.taken) FreeRecord(creation.record);
        return nullptr;
    }
    PopupTextRecord* record = RecordOf(window);
    const SIZE size = MeasurePopupText(window, *record);
    RECT client{};
    GetClientRect(parent, &client);
    int32_t left = x;
    // At x = 700 in a client area 800 wide, a box 150 wide would end at 850, so it is placed at
    // 550 and ends at the point. The record keeps 700.
    if (static_cast<int64_t>(x) + size.cx > client.right) left = x - size.cx;
    MoveWindow(window, left, y, size.cx, size.cy, TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

void DestroyPopupTextWindow(HWND& window)
{
    if (!window) return;
    // The handle may be stale, since destroying the parent destroys its children too. The variable
    // is cleared either way.
    if (IsWindow(window)) DestroyWindow(window);
    window = nullptr;
}

// The window must be a pop-up of this class, because its extra bytes are taken as a record
// pointer. A null or dead handle is ignored.
void SetPopupText(HWND window, WideView text)
{
    PopupTextRecord* record = IsWindow(window) ? RecordOf(window) : nullptr;
    if (!record) return;
    record->text.assign(text.view());
    record->length = static_cast<int32_t>(std::min<size_t>(record->text.size(), INT32_MAX - 1)) + 1;
    record->lines = SplitPopupText(text);
    const SIZE size = MeasurePopupText(window, *record);
    MoveWindow(window, record->x, record->y, size.cx, size.cy, TRUE);
    // Erasing is asked for because the text is painted with a transparent background; without it
    // the old letters would show through the new ones.
    InvalidateRect(window, nullptr, TRUE);
}

const PopupTextRecord* GetPopupTextRecord(HWND window)
{
    if (!IsWindow(window)) return nullptr;
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    // The class is compared before the extra bytes are read, since another class may keep
    // something quite different there, or nothing.
    if (std::u16string_view(name) != kPopupTextClassName) return nullptr;
    return RecordOf(window);
}

int32_t PopupTextRecordCount() { return g_liveRecords; }

void PaintPopupText(HWND window)
{
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even without a record: they validate the update region, and
    // without them Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    const PopupTextRecord* record = RecordOf(window);
    if (dc && record) {
        HFONT font = MakePopupFont();
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        const int32_t height = LineHeight(dc);
        // Only the lines the paint reaches are drawn: a long text costs a
        // repaint of a few lines no more than a short one.
        size_t first = 0;
        size_t last = record->lines.size();
        if (height > 0) {
            first = static_cast<size_t>(std::max<int64_t>(0, (ps.rcPaint.top - 1) / height));
            last = std::min(last, static_cast<size_t>(std::max<int64_t>(0, ps.rcPaint.bottom / height + 1)));
        }
        for (size_t i = first; i < last; ++i) {
            const std::u16string shown = u" " + record->lines[i];
            const int64_t top = 1 + static_cast<int64_t>(i) * height;
            TextOutW(dc, 0, static_cast<int>(std::min<int64_t>(top, kDeviceCoordinateLimit)), shown.c_str(),
                     static_cast<int>(shown.size()));
        }
        if (previous) SelectObject(dc, previous);
        if (font) DeleteObject(font);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK PopupTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* creation = create ? static_cast<PopupCreation*>(create->lpCreateParams) : nullptr;
        if (creation) {
            SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(creation->record));
            // From here the window owns the record. Should creation still fail later, WM_DESTROY
            // frees it and the creator must not.
            creation->taken = true;
        }
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_INFOBK)));
        // Sent from inside CreateWindowExW, so the parent hears of the window while it is still
        // one pixel in size and before the creator has its handle.
        SendMessageW(GetParent(window), kPopupTextNotice, 0, reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_INFOBK)));
        return 0;
    case WM_PAINT: PaintPopupText(window); return 0;
    case WM_DESTROY: {
        PopupTextRecord* record = RecordOf(window);
        // The stored pointer is cleared before the record is freed, so that a message arriving
        // during or after the notice finds no record instead of freed memory.
        SetWindowLongPtrW(window, 0, 0);
        FreeRecord(record);
        SendMessageW(GetParent(window), kPopupTextNotice, 0, 0);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void DrawPopupIntoGraph(DrawContext* context, HWND graphWindow, HWND popupWindow, int32_t fontSizeCode,
                        const RECT& graphArea)
{
    const PopupTextRecord* record = GetPopupTextRecord(popupWindow);
    if (!context || !record || record->lines.empty() || IsEmptyRect(graphArea)) return;
    RECT graph{}, popup{};
    if (!GetClientRect(graphWindow, &graph) || !GetClientRect(popupWindow, &popup) || IsEmptyRect(popup)) return;
    POINT graphCorner{0, 0}, popupCorner{0, 0};
    ClientToScreen(graphWindow, &graphCorner);
    ClientToScreen(popupWindow, &popupCorner);
    // Where the frame painter left no plot rectangle the whole drawing
    // stands for the graph area.
    RECT target{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    if (IsEmptyRect(target)) target = RECT{0, 0, context->drawingWidth, context->drawingHeight};
    if (IsEmptyRect(target)) return;
    // Both corners are taken in screen coordinates, so their difference is the box's place in the
    // graph window; taking off the area's corner makes it an offset into the area. It may be
    // negative when the box starts left of or above the area.
    const int64_t dx = static_cast<int64_t>(popupCorner.x) - graphCorner.x - graphArea.left;
    const int64_t dy = static_cast<int64_t>(popupCorner.y) - graphCorner.y - graphArea.top;
    const int32_t x = MapInto(target.left, target.right, dx, static_cast<int64_t>(graphArea.right) - graphArea.left);
    const int32_t y = MapInto(target.top, target.bottom, dy, static_cast<int64_t>(graphArea.bottom) - graphArea.top);

    // The product is formed before the halving, so a size code of 9 gives 13. The font must be set
    // before the measurements below, which depend on it.
    RecreateDrawFont(context, fontSizeCode * 3 / 2, 0);
    const int32_t lineHeight = GetTextLineHeight(context);
    int32_t widest = 0;
    int32_t w = 0, h = 0;
    for (const std::u16string& line : record->lines)
        widest = std::max(widest, MeasureText(context, WideView(std::u16string_view(line)), w, h));
    // Blanks measure as the allowance the measurement adds for them.
    const int32_t blanks = MeasureText(context, WideView(u"  "), w, h);
    const int64_t width = static_cast<int64_t>(widest) + blanks + GetAverageCharWidth(context) / 2;
    // Half a line is added to the lines' height. With a line height of 20, three lines make a box
    // 70 high, and the text positions below fall at 26, 46 and 66 from its top.
    const int64_t height = static_cast<int64_t>(lineHeight) * static_cast<int64_t>(record->lines.size()) + lineHeight / 2;
    SetPenStyleWidth(context, 0, kBoxPenWidth);
    DrawRectangle(context, x, y, DeviceUnits(static_cast<double>(x + width)), DeviceUnits(static_cast<double>(y + height)),
                  kBoxFillElement, kBoxOutlineElement);
    int64_t baseline = static_cast<int64_t>(y) + lineHeight * 5 / 4 + 1;
    for (const std::u16string& line : record->lines) {
        const std::u16string shown = u" " + line;
        DrawTextAt(context, kTextAlignLeft, x, DeviceUnits(static_cast<double>(baseline)),
                   WideView(std::u16string_view(shown)), kBoxTextElement);
        baseline += lineHeight;
    }
}
