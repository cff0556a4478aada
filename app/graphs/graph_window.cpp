/*
 * Creates graph windows and looks after the records each one owns. CreateGraphWindow gathers the
 * caller's records into one state, prepares the graph record, and passes the state to the new
 * window through a static pointer; afterwards the state is found again through the window's extra
 * bytes. A graph with a slider also gets a status bar whose replaced window procedure writes
 * slider moves into the graph record and asks for a repaint. The frame, the MDI client, remembered
 * sizes and the reading direction come from the installed services, and each of these is tested
 * before it is called.
 */
#include "app/graphs/graph_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/base/dialog_keyboard.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_objects.h"
#include "lang/graphs_ids.h"
#include "platform/com.h"
#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constinit ServiceRecord<GraphWindowServices> g_servicesRecord{};

// The messages of a failed creation: the class, the window.
constexpr uint32_t kTitleCapacity = 264;
// The smallest remembered size a window opens with.
constexpr int32_t kMinimumWidth = 120;
constexpr int32_t kMinimumHeight = 90;

bool g_classRegistered = false;
// Handed from CreateGraphWindow to the window's creation message.
GraphWindowState* g_creating = nullptr;

// Ties a status bar to its original window procedure and to its graph window. CreateGraphStatusBar
// allocates it and hangs it on the bar as a window property; the bar's WM_DESTROY deletes it.
struct StatusBarLink {
    WNDPROC previous;
    HWND graphWindow;
};

HWND FrameWindow()
{
    const GraphWindowServices& s = g_servicesRecord.Get();
    return s.FrameWindow ? s.FrameWindow() : nullptr;
}

// Frees the state alone. FreeGraphWindowRecords has to run first, because it reads the callbacks
// and record pointers out of the state.
void FreeState(GraphWindowState*& state)
{
    delete state;
    state = nullptr;
}

// The failure clean-up of a creation that never got a state: the records
// are the window's from the call on, so they go here.
void FreeHandedRecords(GraphFreeRecordsProc freeRecords, void** parameters, GraphRecord** graph,
                       SavedAnalysis** item)
{
    // A temporary state lets the ordinary clean-up do the freeing, so both failure routes release
    // records by the same rules.
    GraphWindowState scratch{};
    scratch.callbacks.freeRecords = freeRecords;
    scratch.parameters = parameters ? *parameters : nullptr;
    scratch.graph = graph ? *graph : nullptr;
    scratch.savedAnalysis = item ? *item : nullptr;
    // The caller's pointers are cleared so that it cannot free or use the records a second time.
    if (parameters) *parameters = nullptr;
    if (graph) *graph = nullptr;
    if (item) *item = nullptr;
    FreeGraphWindowRecords(&scratch);
}

bool GuidIsZero(const GraphRecord& graph)
{
    for (uint32_t i = 0; i < kGraphGuidBytes; ++i)
        if (graph.bytes[kGraphGuidOffset + i] != 0) return false;
    return true;
}

} // namespace

void SetGraphWindowServices(const GraphWindowServices& services) { g_servicesRecord.Set(services); }
const GraphWindowServices& GetGraphWindowServices() { return g_servicesRecord.Get(); }
bool IsGraphWindowServicesFilled() { return g_servicesRecord.IsFilled(); }

// Null when memory runs out; CreateGraphWindow refuses a null record.
GraphRecord* NewGraphRecord() { return new (std::nothrow) GraphRecord{}; }

void ClearHitRectangles(GraphViewState& view)
{
    for (RECT& r : view.hitRectangles) r = RECT{kEmptyHitLow, kEmptyHitLow, kEmptyHitHigh, kEmptyHitHigh};
}

bool RegisterGraphWindowClass()
{
    // Only success is remembered, so a failed registration is tried again by the next window.
    if (g_classRegistered) return true;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // Windows refuses to register the same class name twice for one module, so a class that is
    // already there counts as success.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kGraphWindowClassName, &existing)) {
        g_classRegistered = true;
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The two redraw styles invalidate the whole window on a resize, as the graph is drawn to fit
    // the client size; without the third, no double-click messages would arrive.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = GraphWindowProc;
    // Room for one pointer, the state that GetGraphWindowState reads back at index 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    if (SharedResourceLibrary) wc.hIcon = LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(kGraphWindowIcon));
    wc.lpszClassName = kGraphWindowClassName;
    g_classRegistered = RegisterClassExW(&wc) != 0;
    return g_classRegistered;
}

// Takes over the records from the moment of the call: on success and on failure alike the caller's
// pointers come back null. The window is returned already shown, painted and focused, or null
// after a failure.
HWND CreateGraphWindow(int32_t graphType, int32_t helpTopic, int32_t titleId, GraphPaintProc paint,
                       void** parameters, GraphRecord** graph, GraphFreeRecordsProc freeRecords,
                       GraphPaintAtPointProc paintAtPoint, GraphClickProc clickGraph,
                       GraphWriteInfoProc writeGraphInfo, GraphSetUpRecordProc setUpGraphRecord,
                       SavedAnalysis** item, bool recalled)
{
    if (!paint || !graph || !*graph || !RegisterGraphWindowClass()) {
        if (!g_classRegistered) ShowErrorMessage(FrameWindow(), kWindowClassNotRegisteredMessage);
        FreeHandedRecords(freeRecords, parameters, graph, item);
        return nullptr;
    }
    auto* state = new (std::nothrow) GraphWindowState{};
    if (!state) {
        ShowOutOfMemoryError(FrameWindow());
        FreeHandedRecords(freeRecords, parameters, graph, item);
        return nullptr;
    }
    GraphRecord* record = *graph;
    *graph = nullptr;
    // A record that already carries an identifier keeps it; only an all-zero one is given a fresh
    // one.
    if (GuidIsZero(*record)) {
        GUID fresh{};
        CoCreateGuid(&fresh);
        std::memcpy(record->bytes + kGraphGuidOffset, &fresh, kGraphGuidBytes);
    }
    state->graph = record;
    state->callbacks = GraphWindowCallbacks{paint, freeRecords, paintAtPoint, clickGraph, writeGraphInfo,
                                            setUpGraphRecord};
    state->parameters = parameters ? *parameters : nullptr;
    if (parameters) *parameters = nullptr;
    state->savedAnalysis = item ? *item : nullptr;
    if (item) *item = nullptr;
    // May be null when no scratch file can be made. The undo functions accept that and answer
    // false, so the window still works, without undo.
    state->undo = CreateGraphUndoStack();
    state->graphType = graphType;
    state->helpTopic = helpTopic;
    state->titleId = titleId;
    ClearHitRectangles(state->view);
    // A stored record is hostile input: made drawable before it is upgraded.
    if (recalled) ValidateGraphRecord(*record);
    // Done before the window exists, so that its creation messages and first paint meet a finished
    // record.
    PrepareGraphRecord(graphType, *record, recalled);

    // Windows sends the creation messages inside the call, so the pointer is needed only for that
    // long. Clearing it afterwards keeps a stale state from reaching a later window.
    g_creating = state;
    HWND window = CreateGraphChildWindow(state);
    g_creating = nullptr;
    if (!window) {
        ShowErrorMessage(FrameWindow(), kWindowNotCreatedMessage);
        // Records first, then the state that points to them.
        FreeGraphWindowRecords(state);
        FreeState(state);
        return nullptr;
    }
    // Made before the first paint, because GetGraphWindowClientSize takes a visible bar's height
    // off the drawing area.
    const int32_t slider = GetRecordInt32(*record, kSliderKindOffset);
    if (slider == 1 || slider == 2) state->statusBar = CreateGraphStatusBar(window, state);
    // The objects a user added to a stored graph come back with it; the
    // window works with none when they cannot be had.
    if (recalled && state->savedAnalysis)
        RestoreWindowGraphObjects(window, state->savedAnalysis->id, state->savedAnalysis->kind);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(window);
    return window;
}

// Hands the state out once and forgets it, so a second window created meanwhile cannot pick up the
// same one.
GraphWindowState* TakeGraphWindowStateBeingCreated()
{
    GraphWindowState* state = g_creating;
    g_creating = nullptr;
    return state;
}

GraphWindowState* GetGraphWindowState(HWND window)
{
    // The class is checked before the extra bytes are read, since in a window of another class
    // they would not hold this pointer.
    if (!window || !IsGraphWindow(window)) return nullptr;
    return reinterpret_cast<GraphWindowState*>(GetWindowLongPtrW(window, 0));
}

int32_t GetGraphWindowType(const GraphWindowState* state) { return state ? state->graphType : 0; }
GraphRecord* GetGraphWindowRecord(const GraphWindowState* state) { return state ? state->graph : nullptr; }

// Tests the class name rather than the state, so it also holds for a window that has no state yet,
// and answers false for null or destroyed handles.
bool IsGraphWindow(HWND window)
{
    if (!window || !IsWindow(window)) return false;
    WCHAR name[64] = {};
    const int n = GetClassNameW(window, name, 64);
    if (n <= 0) return false;
    return std::u16string_view(name, static_cast<size_t>(n)) == std::u16string_view(kGraphWindowClassName);
}

// Two sizes are remembered: pair 1 for the one special title, pair 0 for all others.
int32_t RememberedSizePair(int32_t titleId) { return titleId == kSecondSizeTitle ? 1 : 0; }

void RememberedGraphWindowSize(int32_t titleId, int32_t& width, int32_t& height)
{
    // Starting values for when no service is set.
    width = 512;
    height = 420;
    const GraphWindowServices& s = g_servicesRecord.Get();
    if (s.GetRememberedSize) s.GetRememberedSize(RememberedSizePair(titleId), width, height);
    // Preset to the full screen, so a failed query of the work area still leaves usable limits.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The upper limit is never allowed below the minimum, because std::clamp is undefined when its
    // bounds cross. With a work area of 1920 by 1040, a remembered 3000 by 50 becomes 1920 by 90.
    const int32_t maxWidth = std::max<int32_t>(kMinimumWidth, work.right - work.left);
    const int32_t maxHeight = std::max<int32_t>(kMinimumHeight, work.bottom - work.top);
    width = std::clamp(width, kMinimumWidth, maxWidth);
    height = std::clamp(height, kMinimumHeight, maxHeight);
}

// Flips a horizontal client position for right-to-left interfaces and otherwise returns it
// unchanged: with a client width of 800, 100 becomes 700.
int32_t MirrorClientX(HWND window, int32_t x)
{
    const GraphWindowServices& s = g_servicesRecord.Get();
    if (!s.RightToLeftUi || !s.RightToLeftUi()) return x;
    RECT client{};
    GetClientRect(window, &client);
    return client.right - x;
}

void MirrorClientRect(HWND window, RECT& rectangle)
{
    const GraphWindowServices& s = g_servicesRecord.Get();
    if (!s.RightToLeftUi || !s.RightToLeftUi()) return;
    RECT client{};
    GetClientRect(window, &client);
    // The edges trade places so that left stays below right: in a client 800 wide, 100 to 250
    // becomes 550 to 700. Both are worked out before either is stored, as each needs the other's
    // old value.
    const LONG left = client.right - rectangle.right;
    const LONG right = client.right - rectangle.left;
    rectangle.left = left;
    rectangle.right = right;
}

// The state reaches the window through g_creating, which the caller must have set, and not through
// the creation parameter, which is null. Without an MDI client there is no window.
HWND CreateGraphChildWindow(GraphWindowState* state)
{
    const GraphWindowServices& s = g_servicesRecord.Get();
    HWND client = s.MdiClient ? s.MdiClient() : nullptr;
    if (!client) return nullptr;
    WCHAR title[kTitleCapacity] = {};
    LoadUiString(static_cast<uint32_t>(state->titleId), WideSpan(title));
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    GetNewChildPosition(kGraphChildKind, x, y);
    int32_t width = 0, height = 0;
    RememberedGraphWindowSize(state->titleId, width, height);
    return CreateWindowExW(WS_EX_MDICHILD, kGraphWindowClassName, title, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y,
                           width, height, client, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Empties the state but does not free it. Every pointer is cleared after use, so a second call
// finds nothing left to free.
void FreeGraphWindowRecords(GraphWindowState* state)
{
    if (!state) return;
    // Parameters handed over without a callback are only forgotten, so a caller that allocates
    // them must supply one.
    if (state->callbacks.freeRecords && state->parameters) state->callbacks.freeRecords(state->parameters);
    state->parameters = nullptr;
    delete state->graph;
    state->graph = nullptr;
    FreeGraphUndoStack(state->undo);
    if (state->savedAnalysis) FreeSavedAnalysis(state->savedAnalysis);
    state->savedAnalysis = nullptr;
}

int32_t MeasureStatusText(HWND statusBar, WideView text)
{
    HDC dc = GetDC(statusBar);
    // A new device context starts with the system font, so the bar's own font is selected to get
    // the width the label really takes.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(statusBar, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.view().data(), static_cast<int>(text.length()), &size);
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);
    return size.cx;
}

// Builds the bar with its label and a slider placed behind the text; null for a graph whose slider
// kind is neither 1 nor 2, or when the bar cannot be made.
HWND CreateGraphStatusBar(HWND window, GraphWindowState* state)
{
    const int32_t kind = GetRecordInt32(*state->graph, kSliderKindOffset);
    if (kind != 1 && kind != 2) return nullptr;
    WCHAR label[kTitleCapacity] = {};
    LoadUiString(kind == 1 ? IDS_GRAPH_SLIDER_LABEL_1 : IDS_GRAPH_SLIDER_LABEL_2, WideSpan(label));
    std::u16string text(label);
    // The slider starts where the measured text ends, so these spaces form the gap between them.
    text += u"  ";
    // The zero position and size are fine: a status bar places itself along the parent's bottom
    // edge.
    HWND bar = CreateWindowExW(0, u"msctls_statusbar32", text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kGraphStatusBarId)),
                               GetModuleHandleW(nullptr), nullptr);
    if (!bar) return nullptr;
    auto* link = new (std::nothrow) StatusBarLink{};
    // The bar's procedure is replaced because the slider is the bar's child and sends its scroll
    // messages there, not to the graph window.
    if (link) {
        link->graphWindow = window;
        link->previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GraphStatusBarProc)));
        SetPropW(bar, u"QvGraphStatusLink", link);
    }
    RECT client{};
    GetClientRect(bar, &client);
    const int32_t border = GetSystemMetrics(SM_CYBORDER);
    // The height leaves a margin above and below but is at least 1: with a bar 22 high and a
    // border of 1, the slider starts at 4 and is 16 high.
    HWND slider = CreateWindowExW(0, u"msctls_trackbar32", u"",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBS_TOOLTIPS |
                                      TBS_TRANSPARENTBKGND,
                                  MeasureStatusText(bar, WideView(text)), border + 3, 200,
                                  std::max<int32_t>(1, client.bottom - border - 5), bar,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kGraphSliderId)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (slider) {
        SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(1, 100));
        // Ticks are set one by one because the slider is created without the automatic tick style.
        for (int tick = 10; tick <= 90; tick += 10) SendMessageW(slider, TBM_SETTIC, 0, tick);
        SendMessageW(slider, TBM_SETPOS, TRUE, GetRecordInt32(*state->graph, kSliderValueOffset));
    }
    return bar;
}

LRESULT CALLBACK GraphStatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* link = static_cast<StatusBarLink*>(GetPropW(window, u"QvGraphStatusLink"));
    // Covers messages that arrive before the link is attached, when the original procedure is not
    // yet known here.
    if (!link) return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC previous = link->previous;
    switch (message) {
    case WM_HSCROLL: {
        HWND slider = reinterpret_cast<HWND>(lParam);
        // The message normally names the slider in lParam; when it is null, the slider is looked
        // up by its identifier.
        if (!slider) slider = GetDlgItem(window, kGraphSliderId);
        GraphWindowState* state = GetGraphWindowState(link->graphWindow);
        if (slider && state && state->graph) {
            const int32_t position = static_cast<int32_t>(SendMessageW(slider, TBM_GETPOS, 0, 0));
            // A slider sends several messages for one move, including some with no change of
            // position; these must not cost a fresh rendering.
            if (position != GetRecordInt32(*state->graph, kSliderValueOffset)) {
                SetRecordInt32(*state->graph, kSliderValueOffset, position);
                // The cache goes before the repaint is requested, or the paint would just copy the
                // picture of the old value. Invalidating without an immediate update lets quick
                // moves merge into one paint.
                DiscardGraphCache(state);
                InvalidateRect(link->graphWindow, nullptr, FALSE);
            }
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        HDC dc = reinterpret_cast<HDC>(wParam);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Outlined in the interface's frame colour, as the icon bars are.
        const DialogShellServices& shell = GetDialogShellServices();
        HPEN pen = CreatePen(PS_SOLID, 1, shell.FaceColour ? shell.FaceColour() : GetSysColor(COLOR_BTNFACE));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // The hollow brush makes Rectangle draw the outline only and leaves the white fill alone.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, oldBrush);
        // The pen must be out of the device context before it can be deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    case WM_DESTROY:
        // The original procedure is put back first, so that messages after this one go straight to
        // it. The call below uses the copy taken at the top, because the link is gone by then.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, u"QvGraphStatusLink");
        delete link;
        return CallWindowProcW(previous, window, message, wParam, lParam);
    default: return CallWindowProcW(previous, window, message, wParam, lParam);
    }
}

void InitGraphWindowModule()
{
    g_creating = nullptr;
    // Among other things this installs the client size source that drawing contexts use, so it has
    // to run before the first graph is drawn.
    InitGraphRenderModule();
    InitGraphExportModule();
    InitGraphPrintModule();
}
