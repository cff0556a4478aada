/*
 * Lets the user place a graph on a small picture of the printer page, and hands the caller that
 * rectangle, the picture's size and a printer device context. RunGraphPrintDialog fills g_print,
 * runs the dialog and, after OK, reads the answers back out of g_print. BuildPrintPreview scales
 * the printer's page shape into the frame control and creates a child window of that size; its
 * procedure turns mouse messages into changes of g_print.graph and paints from the same state.
 * Rebuilding the preview replaces the rectangle with the default one, so whatever was dragged
 * before is lost.
 */
#include "app/shell/graph_print_dialog.h"

#include "app/base/dialog_runner.h"
#include "app/base/icon_buttons.h"
#include "app/base/sorting.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/printing.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// RunGraphPrintDialog sets this before the dialog opens, and HandlePreviewMouse ignores the mouse
// under any value but kGraphPrintKind.
int32_t PrintKind = 0;

namespace {

// The graph must stay this wide and high while it is dragged.
constexpr int32_t kMinimumGraphSize = 20;
// A press this close to an edge grabs it; the corners are grabbed from
// further away, so that a corner is easy to hit on a small page.
constexpr int32_t kEdgeGrab = 3;
constexpr int32_t kCornerGrab = 12;
// The preview lies below the caption of its frame.
constexpr int32_t kFrameCaptionHeight = 11;
constexpr COLORREF kMarginColour = RGB(0, 127, 0);

// What a press took hold of. An edge mode moves one side and a corner mode two; kNoDrag also tells
// HandlePreviewMouse that no drag is running.
enum DragMode : int32_t
{
    kNoDrag = 0,
    kDragLeft = 1,
    kDragRight = 2,
    kDragTop = 3,
    kDragBottom = 4,
    kDragMove = 5,
    kDragTopLeft = 6,
    kDragTopRight = 7,
    kDragBottomLeft = 8,
    kDragBottomRight = 9
};

// These values index the cursor table in SetPreviewCursor, so the two orders must change together.
enum PreviewCursor : int32_t
{
    kCursorSizeNesw = 0,
    kCursorSizeNs = 1,
    kCursorSizeNwse = 2,
    kCursorSizeWe = 3,
    kCursorSizeAll = 4,
    kCursorArrow = 5
};

// Shared by the dialog procedure and the preview window. It outlives the dialog: page size and
// graph rectangle keep their last values until a preview is built again.
struct GraphPrintState
{
    HWND graphWindow = nullptr;
    bool colour = false;
    // Set by the caller. When it is false the black and white box is disabled and the colour
    // answer is false whatever the printer can do.
    bool colourAllowed = false;
    bool portrait = true;
    bool keepProportions = false;
    WCHAR title[kPrintTitleCapacity] = {};
    HWND preview = nullptr;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t margin = 0;
    RECT frame{}; // the margin frame, in page pixels
    RECT graph{}; // GraphPrintRect
    int32_t dragMode = kNoDrag;
    // The mouse position at the previous step. Only a move needs it; edge and corner drags take
    // the position itself.
    POINT last{};
    int32_t cursorKind = kCursorArrow;
};
GraphPrintState g_print;

bool Checked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void SetPreviewCursor(int32_t kind)
{
    static const LPCWSTR kCursors[] = {IDC_SIZENESW, IDC_SIZENS,  IDC_SIZENWSE,
                                       IDC_SIZEWE,   IDC_SIZEALL, IDC_ARROW};
    g_print.cursorKind = kind;
    SetCursor(LoadCursorW(nullptr, kCursors[kind]));
}

// Distances of the point from the graph's edges. The left and top ones are
// taken from the pixel before the edge, where the outline is drawn.
struct EdgeDistances
{
    int32_t left, right, top, bottom;
};
// Distances are absolute, so a point just outside the graph counts as near, too. With the left
// edge at 10 and the right at 50, x = 11 is 0 from the left and x = 50 is 0 from the right.
EdgeDistances DistancesFrom(int32_t x, int32_t y)
{
    const RECT& g = g_print.graph;
    return {std::abs(x - 1 - g.left), std::abs(x - g.right), std::abs(y - 1 - g.top),
            std::abs(y - g.bottom)};
}

bool StrictlyInside(int32_t x, int32_t y)
{
    const RECT& g = g_print.graph;
    return g.left < x && x < g.right && g.top < y && y < g.bottom;
}

// Corners are tested before edges, because a point at a corner is also near two edges and would
// otherwise get an edge cursor.
void UpdatePreviewCursor(int32_t x, int32_t y)
{
    const EdgeDistances d = DistancesFrom(x, y);
    int32_t kind = kCursorArrow;
    if ((d.left < kEdgeGrab && d.top < kEdgeGrab) || (d.right < kEdgeGrab && d.bottom < kEdgeGrab))
        kind = kCursorSizeNwse;
    else if ((d.right < kEdgeGrab && d.top < kEdgeGrab) ||
             (d.left < kEdgeGrab && d.bottom < kEdgeGrab))
        kind = kCursorSizeNesw;
    else if (d.left < kEdgeGrab || d.right < kEdgeGrab)
        kind = kCursorSizeWe;
    else if (d.top < kEdgeGrab || d.bottom < kEdgeGrab)
        kind = kCursorSizeNs;
    else if (StrictlyInside(x, y))
        kind = kCursorSizeAll;
    SetPreviewCursor(kind);
}

// The order decides where grab zones overlap. With a graph from (0, 0) to (20, 20), a press at
// (10, 10) is 9 from the left and top and 10 from the right and bottom, all below 12, so the first
// test wins and the top left corner is dragged.
int32_t DragModeAt(int32_t x, int32_t y)
{
    const EdgeDistances d = DistancesFrom(x, y);
    if (d.left < kCornerGrab && d.top < kCornerGrab) return kDragTopLeft;
    if (d.right < kCornerGrab && d.bottom < kCornerGrab) return kDragBottomRight;
    if (d.right < kCornerGrab && d.top < kCornerGrab) return kDragTopRight;
    if (d.left < kCornerGrab && d.bottom < kCornerGrab) return kDragBottomLeft;
    if (d.left < kEdgeGrab) return kDragLeft;
    if (d.right < kEdgeGrab) return kDragRight;
    if (d.top < kEdgeGrab) return kDragTop;
    if (d.bottom < kEdgeGrab) return kDragBottom;
    if (StrictlyInside(x, y)) return kDragMove;
    return kNoDrag;
}

void Shift(RECT& r, int32_t dx, int32_t dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The four tests from here on split a mode into sides. A corner mode answers true to two of them,
// so DraggedRect treats a corner as two edges; kDragMove answers false to all four.
bool MovesLeft(int32_t mode)
{
    return mode == kDragLeft || mode == kDragTopLeft || mode == kDragBottomLeft;
}
bool MovesRight(int32_t mode)
{
    return mode == kDragRight || mode == kDragTopRight || mode == kDragBottomRight;
}
bool MovesTop(int32_t mode)
{
    return mode == kDragTop || mode == kDragTopLeft || mode == kDragTopRight;
}
bool MovesBottom(int32_t mode)
{
    return mode == kDragBottom || mode == kDragBottomLeft || mode == kDragBottomRight;
}

// The rectangle a drag step to (x, y) makes of the current one.
RECT DraggedRect(int32_t x, int32_t y)
{
    const int32_t mode = g_print.dragMode;
    RECT r = g_print.graph;
    if (mode == kDragMove) {
        // The step is relative to the last position, so the graph does not jump to the pointer
        // when the move starts.
        Shift(r, x - g_print.last.x, y - g_print.last.y);
        // The position is kept even where the frame stops the graph. With the graph's right side
        // at 180 and the frame's at 190, a step of 30 right ends at 190, and a step of 30 back
        // ends at 160.
        g_print.last = {x, y};
        // A move keeps the size: against the frame the whole rectangle is
        // shifted back inside.
        const RECT& f = g_print.frame;
        // These shifts rely on the graph being no larger than the frame; with a larger one, the
        // second shift of a pair would push the first side out again.
        if (r.left < f.left) Shift(r, f.left - r.left, 0);
        if (r.right > f.right) Shift(r, f.right - r.right, 0);
        if (r.top < f.top) Shift(r, 0, f.top - r.top);
        if (r.bottom > f.bottom) Shift(r, 0, f.bottom - r.bottom);
        return r;
    }
    if (MovesLeft(mode)) r.left = x;
    if (MovesRight(mode)) r.right = x;
    if (MovesTop(mode)) r.top = y;
    if (MovesBottom(mode)) r.bottom = y;
    // The dragged side gives way and the opposite one stays. With the right side at 100, dragging
    // the left one to 95 gives min(95, 80) = 80.
    if (MovesLeft(mode)) r.left = std::min<LONG>(r.left, r.right - kMinimumGraphSize);
    if (MovesRight(mode)) r.right = std::max<LONG>(r.right, r.left + kMinimumGraphSize);
    if (MovesTop(mode)) r.top = std::min<LONG>(r.top, r.bottom - kMinimumGraphSize);
    if (MovesBottom(mode)) r.bottom = std::max<LONG>(r.bottom, r.top + kMinimumGraphSize);
    const RECT& f = g_print.frame;
    // The frame is applied last, so it wins where it conflicts with the minimum size.
    r.left = std::max(r.left, f.left);
    r.right = std::min(r.right, f.right);
    r.top = std::max(r.top, f.top);
    r.bottom = std::min(r.bottom, f.bottom);
    return r;
}

// Works in two states. Without a drag, a move only sets the cursor and a press may start a drag;
// during a drag, moves change the graph until the button is released.
void HandlePreviewMouse(UINT message, HWND window, int32_t x, int32_t y)
{
    if (PrintKind != kGraphPrintKind) return;
    if (g_print.dragMode == kNoDrag) {
        if (message == WM_MOUSEMOVE) {
            UpdatePreviewCursor(x, y);
        } else if (message == WM_LBUTTONDOWN) {
            g_print.dragMode = DragModeAt(x, y);
            g_print.last = {x, y};
            // With the capture, moves and the release still arrive when the pointer leaves the
            // preview; without it, a release outside would go unseen and the drag would continue.
            if (g_print.dragMode != kNoDrag) SetCapture(window);
        }
        return;
    }
    if (message == WM_LBUTTONUP) {
        if (GetCapture() == window) ReleaseCapture();
        g_print.dragMode = kNoDrag;
        return;
    }
    if (message != WM_MOUSEMOVE) return;
    const RECT r = DraggedRect(x, y);
    // A step that changes nothing, such as pushing on against the frame, neither repaints nor
    // clears the proportions box.
    if (SameRect(r, g_print.graph)) return;
    g_print.graph = r;
    // The background is erased as well, or the old outline of the graph would remain. The box
    // below is cleared through the preview's grandparent, since the preview is a child of the
    // frame control; CheckDlgButton sends no click, so the preview is not rebuilt over the drag.
    InvalidateRect(window, nullptr, TRUE);
    // The user has set the size by hand: the graph no longer has the
    // window's proportions.
    if (g_print.dragMode != kDragMove)
        CheckDlgButton(GetParent(GetParent(window)), IDC_PRINT_KEEP_PROPORTIONS, BST_UNCHECKED);
}

void PaintPreview(HWND window)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    // The first pen and brush are remembered, to be put back before EndPaint. Stock objects need
    // no deletion.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    const RECT& g = g_print.graph;
    Rectangle(dc, g.left, g.top, g.right, g.bottom);
    HPEN green = CreatePen(PS_SOLID, 1, kMarginColour);
    SelectObject(dc, green);
    const RECT& f = g_print.frame;
    // Drawn as lines because Rectangle would fill the frame with the grey brush still selected and
    // hide the page. LineTo leaves out its end point, which the next line then draws as its start.
    MoveToEx(dc, f.left, f.top, nullptr);
    LineTo(dc, f.right, f.top);
    LineTo(dc, f.right, f.bottom);
    LineTo(dc, f.left, f.bottom);
    LineTo(dc, f.left, f.top);
    const int32_t midX = f.left + (f.right - f.left) / 2;
    // This height is also the limit DefaultGraphRect sets for a portrait graph, so the default
    // graph ends at or above the middle line unless it keeps the window's proportions.
    const int32_t midY = f.top + (f.bottom - f.top) / 2;
    MoveToEx(dc, f.left, midY, nullptr);
    LineTo(dc, f.right, midY);
    MoveToEx(dc, midX, f.top, nullptr);
    LineTo(dc, midX, f.bottom);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(green);
    EndPaint(window, &ps);
}

// The ratio of the printer page's height to its width; false when the
// printer gives no settings, no information context or no resolution.
bool PrinterPageRatio(bool portrait, float& ratio)
{
    // The orientation goes into the context's settings, so the sizes read below already belong to
    // the page as turned. A page of 4800 by 6600 device pixels gives 1.375.
    HDC ic = CreateCurrentPrinterContext(portrait, true);
    if (!ic) return false;
    const int32_t width = GetDeviceCaps(ic, HORZRES);
    const int32_t height = GetDeviceCaps(ic, VERTRES);
    const bool resolution = GetDeviceCaps(ic, LOGPIXELSX) > 0 && GetDeviceCaps(ic, LOGPIXELSY) > 0;
    DeleteDC(ic);
    // A printer that reports no resolution or no page size would make an
    // infinite or empty page, or one whose shape nobody knows: it gets no
    // preview, as a printer without information.
    if (!resolution || width <= 0 || height <= 0) return false;
    ratio = static_cast<float>(height) / static_cast<float>(width);
    return true;
}

void InitGraphPrintDialog(HWND dialog)
{
    if (g_print.title[0] != 0) {
        WCHAR caption[kPrintTitleCapacity] = {};
        GetWindowTextW(dialog, caption, static_cast<int>(kPrintTitleCapacity));
        AppendString(WideSpan(caption), u" - ");
        AppendString(WideSpan(caption), WideView(g_print.title));
        SetWindowTextW(dialog, caption);
    }
    // BuildPrintPreview destroys the window this names, so no handle from an earlier run may be
    // left in it.
    g_print.preview = nullptr;
    // The printer must be known before ColourPrinter is tested and the name is shown.
    if (PrinterName[0] == 0) ReadDefaultPrinter();
    if (!g_print.colourAllowed) EnableWindow(GetDlgItem(dialog, IDC_PRINT_BLACK_AND_WHITE), FALSE);
    if (!ColourPrinter || !g_print.colourAllowed) g_print.colour = false;
    ShowPrinterChoice(dialog, g_print.colour);
    // This must come before BuildPrintPreview, which reads the orientation back from the buttons.
    CheckDlgButton(dialog, g_print.portrait ? IDC_PRINT_PORTRAIT : IDC_PRINT_LANDSCAPE,
                   BST_CHECKED);
    InitHoverButton(dialog, kPrintHelpIcon, IDC_PRINT_HELP, kPushButtonKind);
    BuildPrintPreview(dialog);
    SetFocus(GetDlgItem(dialog, IDOK));
}

void ChooseAnotherPrinter(HWND dialog)
{
    if (ChoosePrinter(dialog)) {
        // A new printer resets the colour choice: off for one without colour, on for one with
        // colour where the caller allows it, whatever the box said before.
        if (!ColourPrinter)
            g_print.colour = false;
        else if (g_print.colourAllowed)
            g_print.colour = true;
        ShowPrinterChoice(dialog, g_print.colour);
        BuildPrintPreview(dialog);
    }
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

void FitPageRect(bool centre, int32_t left, int32_t top, int32_t right, int32_t bottom, float ratio,
                 int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    const int32_t m = w / 17;
    int32_t mx = m;
    int32_t my = m;
    int32_t pw = w - 2 * m;
    int32_t ph = static_cast<int32_t>(static_cast<float>(pw) * ratio);
    if (ph + m > h) {
        // Too high for the area: the height decides, with its own margin.
        my = h / 17;
        // With ratio 1.5 in an area of 170 by 170, the width of 150 would need a height of 225.
        // The height becomes 150 instead, the width 100 and the side margin 35.
        ph = h - 2 * my;
        pw = static_cast<int32_t>(static_cast<float>(ph) / ratio);
        mx = (w - pw) / 2;
    }
    if (centre) {
        x1 = left + (w - pw) / 2;
        y1 = top + (h - ph) / 2;
    } else {
        x1 = mx;
        y1 = my;
    }
    x2 = x1 + pw;
    y2 = y1 + ph;
}

RECT DefaultGraphRect(int32_t pageWidth, int32_t pageHeight, bool portrait, bool keepProportions,
                      int32_t windowWidth, int32_t windowHeight)
{
    const int32_t margin = pageWidth / 17;
    const RECT frame{margin, margin, pageWidth - margin, pageHeight - margin};
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    FitPageRect(false, 0, 0, pageWidth, pageHeight, 0.75f, x1, y1, x2, y2);
    // The fitted rectangle can reach beyond the frame, as its margin may come from the height. On
    // a page of 340 by 170 it is (70, 10, 270, 160), and the frame (20, 20, 320, 150) cuts it to
    // (70, 20, 270, 150).
    RECT g{std::max<int32_t>(x1, frame.left), std::max<int32_t>(y1, frame.top),
           std::min<int32_t>(x2, frame.right), std::min<int32_t>(y2, frame.bottom)};
    // In portrait the graph takes at most the upper half of the page.
    if (portrait) g.bottom = std::min<LONG>(g.bottom, margin + (pageHeight - 2 * margin) / 2);
    // A minimised graph window has no shape to keep.
    if (keepProportions && windowWidth > 0 && windowHeight > 0) {
        const double w = windowWidth;
        const double h = windowHeight;
        // The width is kept first and the height follows; if that passes the frame, the height is
        // cut and the width follows. On a portrait page of 170 by 240 a window of 300 by 600 first
        // gives a bottom of 310, then 230 and a right side of 120. The upper half is no limit
        // here.
        g.bottom = g.top + static_cast<LONG>(std::trunc((g.right - g.left) * h / w));
        if (g.bottom > frame.bottom) {
            g.bottom = frame.bottom;
            g.right = g.left + static_cast<LONG>(std::trunc((g.bottom - g.top) * w / h));
        }
    }
    return g;
}

void BuildPrintPreview(HWND dialog)
{
    if (g_print.preview) {
        DestroyWindow(g_print.preview);
        g_print.preview = nullptr;
        InvalidateRect(dialog, nullptr, TRUE);
    }
    if (!RegisterPreviewClass()) return;
    // Changed only after the class is known to exist, so the early return above leaves the cursor
    // kind alone.
    const CursorKind earlier = SetCursorKind(2);
    HWND frameControl = GetDlgItem(dialog, IDC_PRINT_PREVIEW_FRAME);
    RECT area{};
    GetClientRect(frameControl, &area);
    area.top += kFrameCaptionHeight;
    g_print.portrait = Checked(dialog, IDC_PRINT_PORTRAIT);
    const bool portrait = g_print.portrait;
    g_print.keepProportions = Checked(dialog, IDC_PRINT_KEEP_PROPORTIONS);
    float ratio = 0;
    // When this fails no window is made, and page size and graph keep the values of the last
    // preview.
    if (PrinterPageRatio(portrait, ratio)) {
        int32_t x = 0, y = 0, x2 = 0, y2 = 0;
        FitPageRect(true, area.left, area.top, area.right, area.bottom, ratio, x, y, x2, y2);
        g_print.pageWidth = x2 - x;
        g_print.pageHeight = y2 - y;
        g_print.margin = g_print.pageWidth / 17;
        g_print.frame = {g_print.margin, g_print.margin, g_print.pageWidth - g_print.margin,
                         g_print.pageHeight - g_print.margin};
        // Stays empty without a graph window, and DefaultGraphRect then keeps the default shape.
        RECT client{};
        if (g_print.graphWindow) GetClientRect(g_print.graphWindow, &client);
        g_print.graph = DefaultGraphRect(g_print.pageWidth, g_print.pageHeight, portrait,
                                         g_print.keepProportions, client.right - client.left,
                                         client.bottom - client.top);
        g_print.preview =
            CreateWindowExW(0, kPreviewClassName, nullptr, WS_CHILD | WS_VISIBLE, x, y,
                            g_print.pageWidth, g_print.pageHeight, frameControl,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PRINT_PREVIEW_FRAME)),
                            GetModuleHandleW(nullptr), nullptr);
    }
    SetCursorKind(earlier);
}

bool RegisterPreviewClass()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW existing{};
    // Looked up first, since registering a class name a second time in the same module fails.
    if (GetClassInfoW(instance, kPreviewClassName, &existing)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PreviewWindowProc;
    wc.hInstance = instance;
    // No class cursor: the preview sets the cursor for where the mouse is.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPreviewClassName;
    return RegisterClassW(&wc) != 0;
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // A new preview starts without a drag, even if the one before it was destroyed in the
        // middle of one.
        g_print.dragMode = kNoDrag;
        g_print.cursorKind = kCursorArrow;
        return 0;
    case WM_DESTROY:
        if (g_print.preview == window) g_print.preview = nullptr;
        return 0;
    case WM_HELP:
        HandleDialogHelp(reinterpret_cast<const HELPINFO*>(lParam), CurrentHelpId);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // The casts keep the sign. During a capture the pointer may be left of the window, and x =
        // -5 arrives as 65531 in the low word.
        HandlePreviewMouse(message, window, static_cast<int16_t>(LOWORD(lParam)),
                           static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_PAINT: PaintPreview(window); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ShowPrinterChoice(HWND dialog, bool colour)
{
    CheckDlgButton(dialog, IDC_PRINT_BLACK_AND_WHITE, colour ? BST_UNCHECKED : BST_CHECKED);
    SetDlgItemTextW(dialog, IDC_PRINT_PRINTER_NAME, PrinterName);
}

HDC CreateCurrentPrinterContext(bool portrait, bool information)
{
    if (PrinterName[0] == 0) return nullptr;
    DEVMODEW* settings = nullptr;
    int32_t size = 0;
    GetPrinterSettings(WideView(PrinterName), portrait, settings, size);
    // Measuring needs the orientation asked for; a device context for
    // printing falls back on the driver's own settings.
    if (information && !settings) return nullptr;
    HDC dc = information ? CreateICW(PrinterDriver, PrinterName, nullptr, settings)
                         : CreateDCW(PrinterDriver, PrinterName, nullptr, settings);
    // The context has been made by now and no longer needs the settings record. The early returns
    // above have none to free.
    Deallocate(settings);
    return dc;
}

INT_PTR CALLBACK GraphPrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The common handling sees every message first; only what it leaves is treated below.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPrintDialogSlot, result))
        return result;
    switch (message) {
    // FALSE tells Windows to leave the focus where InitGraphPrintDialog put it, on OK.
    case WM_INITDIALOG: InitGraphPrintDialog(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PRINT_HELP: ShowHelpTopic(CurrentHelpId); return TRUE;
        case IDC_PRINT_KEEP_PROPORTIONS: BuildPrintPreview(dialog); return TRUE;
        case IDC_PRINT_PORTRAIT:
        case IDC_PRINT_LANDSCAPE:
            // A click on the orientation already in use rebuilds nothing, so a dragged rectangle
            // survives it.
            if (Checked(dialog, IDC_PRINT_PORTRAIT) != g_print.portrait) BuildPrintPreview(dialog);
            return TRUE;
        case IDC_PRINT_CHOOSE_PRINTER: ChooseAnotherPrinter(dialog); return TRUE;
        case IDOK:
            // The boxes are read only here, so Cancel leaves these answers unread.
            g_print.colour = !Checked(dialog, IDC_PRINT_BLACK_AND_WHITE);
            g_print.portrait = Checked(dialog, IDC_PRINT_PORTRAIT);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool RunGraphPrintDialog(HWND graphWindow, bool colourAllowed, bool& colour, bool& portrait,
                         int32_t& pageWidth, int32_t& pageHeight, int32_t& left, int32_t& top,
                         int32_t& right, int32_t& bottom, HDC& dc, WideView title)
{
    // All of this must be set before RunDialog, because the dialog reads it while it is being
    // initialised.
    PrintKind = kGraphPrintKind;
    g_print.graphWindow = graphWindow;
    g_print.colour = colour;
    g_print.portrait = portrait;
    g_print.colourAllowed = colourAllowed;
    CopyString(WideSpan(g_print.title), title);
    CurrentHelpId = kGraphPrintHelpId;
    const int32_t ended = RunDialog(MainWindow, GraphPrintDialogProc, IDD_GRAPH_PRINT, 1, 0);
    g_print.title[0] = 0;
    if (ended != IDOK) return false;
    colour = g_print.colourAllowed && g_print.colour;
    portrait = g_print.portrait;
    dc = CreateCurrentPrinterContext(portrait, false);
    // The rectangle is in preview pixels and means something only together with this page size. On
    // a page 170 wide, a left side of 17 stands for a tenth of the real page's width.
    pageWidth = g_print.pageWidth;
    pageHeight = g_print.pageHeight;
    left = g_print.graph.left;
    top = g_print.graph.top;
    right = g_print.graph.right;
    bottom = g_print.graph.bottom;
    return true;
}
