#include "app/graphs/graph_render.h"

#include <algorithm>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/popup_text.h"
#include "app/graphs/shapes.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/user.h"

namespace {

constexpr int32_t kBackgroundElement = 7;
constexpr int32_t kTextElement = 21;

uint32_t g_fullPaints = 0;
uint32_t g_cacheCopies = 0;

bool ClientSizeSource(HWND window, int32_t& width, int32_t& height)
{
    return GetGraphWindowClientSize(window, width, height);
}

// The paint is bracketed so that what a poll inside it serves waits
// (graph_commands defers a close, a command, another paint while the depth
// is above 0).
struct PaintBracket {
    GraphWindowState* state;
    explicit PaintBracket(GraphWindowState* s) : state(s) { ++state->paintDepth; }
    ~PaintBracket() { --state->paintDepth; }
    PaintBracket(const PaintBracket&) = delete;
    PaintBracket& operator=(const PaintBracket&) = delete;
};

} // namespace

void InitGraphRenderModule()
{
    g_fullPaints = 0;
    g_cacheCopies = 0;
    SetGraphClientSizeSource(ClientSizeSource);
}

uint32_t GraphFullPaintCount() { return g_fullPaints; }
uint32_t GraphCacheCopyCount() { return g_cacheCopies; }

bool GetGraphWindowClientSize(HWND window, int32_t& width, int32_t& height)
{
    if (!GetGraphWindowState(window)) return false;
    RECT client{};
    GetClientRect(window, &client);
    GraphWindowState* state = GetGraphWindowState(window);
    width = client.right + 1;
    height = client.bottom + 1;
    // The status bar takes its height and the line above it.
    if (state->statusBar && IsWindowVisible(state->statusBar)) {
        RECT bar{};
        GetWindowRect(state->statusBar, &bar);
        height = std::max<int32_t>(0, height - (bar.bottom - bar.top + 1));
    }
    return true;
}

namespace {

void DropCache(GraphWindowState* state)
{
    state->cacheStale = 0;
    if (!state->cacheBitmap) return;
    DeleteObject(state->cacheBitmap);
    state->cacheBitmap = nullptr;
    state->cacheWidth = 0;
    state->cacheHeight = 0;
}

// The objects in front of the graph, over what the screen shows: never
// part of the cache, so selecting and moving them keeps it.
void DrawFrontObjects(const RenderRequest& request, GraphWindowState* state)
{
    DrawContext* context = nullptr;
    CreateDrawContext(request.window, context, request.dc, GraphStyleTable(*state->graph), request.width,
                      request.height);
    if (!context) return;
    context->colourFlag = request.colour ? 1 : 0;
    context->outputKind = kOutputScreen;
    context->textShadowFlag = GetRecordByte(*state->graph, kTextShadowOffset);
    GetRecordFont(*state->graph, kGraphFontOffset, context->fontDescription);
    DrawGraphObjectLayer(context, request.dc, *state->graph, state->view, false);
    FreeDrawContext(context);
}

void CopyCache(HDC target, const GraphWindowState* state)
{
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(source, state->cacheBitmap);
    BitBlt(target, 0, 0, state->cacheWidth, state->cacheHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// The part of the window that stands for the context's plot rectangle:
// the plot of the last screen rendering when the painting left a plot
// rectangle, else the window's whole graph area.
RECT PopupArea(HWND window, const DrawContext* context, const RECT& screenPlot)
{
    const bool plotted = context->clipRight > context->clipLeft && context->clipBottom > context->clipTop;
    if (plotted && screenPlot.right > screenPlot.left && screenPlot.bottom > screenPlot.top) return screenPlot;
    int32_t width = 0, height = 0;
    GetGraphWindowClientSize(window, width, height);
    return RECT{0, 0, width - 1, height - 1};
}

} // namespace

void DiscardGraphCache(GraphWindowState* state)
{
    if (!state) return;
    // The paint under way draws into the bitmap: it goes when the paint
    // ends.
    if (IsGraphPainting(state)) {
        state->cacheStale = 1;
        return;
    }
    DropCache(state);
}

bool IsGraphPainting(const GraphWindowState* state) { return state && state->paintDepth > 0; }

RenderRequest WholeGraphRequest(HWND window, HDC dc, uint8_t outputKind, int32_t width, int32_t height, bool colour)
{
    RenderRequest request{};
    request.window = window;
    request.dc = dc;
    request.colour = colour;
    request.outputKind = outputKind;
    request.width = width;
    request.height = height;
    return request;
}

HANDLE RenderGraph(const RenderRequest& request, GraphWindowState* state, int32_t& hitResult)
{
    hitResult = 0;
    if (!state || !state->graph || request.width <= 0 || request.height <= 0) return nullptr;
    PaintBracket bracket(state);
    GraphRecord& graph = *state->graph;
    UpgradeGraphStyleRecord(GraphStyleTable(graph));

    const bool screenCache = request.outputKind == kOutputScreen && !request.hitTest && !request.atPoint;
    HDC target = request.dc;
    HDC memory = nullptr;
    HGDIOBJ memoryOld = nullptr;
    bool freshCache = false;
    if (screenCache) {
        if (state->cacheBitmap && (state->cacheWidth != request.width || state->cacheHeight != request.height))
            DropCache(state);
        // A repaint of an unchanged graph is one copy. The view's metrics
        // are still those of the rendering that made the cache: every
        // change drops it.
        if (state->cacheBitmap) {
            CopyCache(request.dc, state);
            ++g_cacheCopies;
            DrawFrontObjects(request, state);
            return nullptr;
        }
        {
            memory = CreateCompatibleDC(request.dc);
            HBITMAP bitmap = memory ? CreateCompatibleBitmap(request.dc, request.width, request.height) : nullptr;
            if (bitmap) {
                memoryOld = SelectObject(memory, bitmap);
                state->cacheBitmap = bitmap;
                state->cacheWidth = request.width;
                state->cacheHeight = request.height;
                freshCache = true;
                target = memory;
            } else if (memory) {
                DeleteDC(memory);
                memory = nullptr;
            }
        }
    }

    DrawContext* context = nullptr;
    CreateDrawContext(request.window, context, target, GraphStyleTable(graph), request.width, request.height);
    if (!context) {
        if (freshCache) {
            SelectObject(memory, memoryOld);
            DeleteDC(memory);
            DropCache(state);
        }
        return nullptr;
    }
    context->colourFlag = request.colour ? 1 : 0;
    context->outputKind = request.outputKind;
    GetRecordFont(graph, kGraphFontOffset, context->fontDescription);
    context->viewportOriginX = request.originX;
    context->viewportOriginY = request.originY;
    context->textShadowFlag = GetRecordByte(graph, kTextShadowOffset);
    context->hitTestFlag = request.hitTest ? 1 : 0;
    context->hitX = request.pointX;
    context->hitY = request.pointY;
    context->lineWidth = 1.0;
    context->penColour = GetElementColour(context, kBackgroundElement);
    context->textColour = GetElementColour(context, kTextElement);

    const bool gdiOnly = request.outputKind == kOutputWmf || request.outputKind == kOutputEmf;
    if (gdiOnly) {
        SetWindowOrgEx(target, 0, 0, nullptr);
        SetWindowExtEx(target, request.width - 1, request.height - 1, nullptr);
    }
    SetROP2(target, R2_COPYPEN);
    SetBkColor(target, GetElementColour(context, kBackgroundElement));
    SetBkMode(target, OPAQUE);
    if (gdiOnly) SelectMetafilePen(context, 0, 1.0, GetElementColour(context, kBackgroundElement));
    RecreateDrawFont(context, GetRecordInt32(graph, kTextSizeOffset), 0);
    if (request.outputKind == kOutputScreen) {
        state->view.textLineHeight = GetTextLineHeight(context);
        state->view.averageCharWidth = GetAverageCharWidth(context);
    }

    void* metafile = nullptr;
    HANDLE result = nullptr;
    if (gdiOnly && context->graphics) {
        GdipDeleteGraphics(context->graphics);
        context->graphics = nullptr;
    } else if (request.outputKind == kOutputEmfPlus) {
        if (context->graphics) GdipDeleteGraphics(context->graphics);
        context->graphics = nullptr;
        Gdiplus::GpGraphics* recording = nullptr;
        const WCHAR* name = request.fileName.length() == 0 ? nullptr : request.fileName.data();
        if (!BeginGdiplusMetafile(target, request.width, request.height, name, metafile, recording)) {
            ShowErrorMessage(request.window, kGraphNotSavedOrPrintedMessage);
            FreeDrawContext(context);
            return nullptr;
        }
        context->graphics = recording;
    }

    // Where the last screen rendering put the plot: a pop-up shown over the
    // window keeps its place relative to it in every other picture.
    const RECT screenPlot = state->view.plot;
    const bool wasCancelled = LongOperation.CancelRequested;
    if (request.atPoint) {
        if (state->callbacks.paintAtPoint)
            state->callbacks.paintAtPoint(context, state->parameters, state->graph, &state->view, request.pointX,
                                          request.pointY);
    } else {
        if (request.outputKind == kOutputBitmap)
            FillBackground(context, -1, -1, request.width + 2, request.height + 2, kBackgroundElement);
        else
            FillBackground(context, 0, 0, request.width, request.height, kBackgroundElement);
        state->callbacks.paint(context, state->parameters, state->graph, &state->view);
        if (request.outputKind == kOutputScreen && !request.hitTest) ++g_fullPaints;
        // Off the screen the objects in front go into the same picture; the
        // screen draws them over the cached one below. A pop-up box shown
        // over the window comes last, over both.
        if (request.outputKind != kOutputScreen && !request.hitTest) {
            DrawGraphObjectLayer(context, target, *state->graph, state->view, false);
            if (state->graph && state->popupTextWindow)
                DrawPopupIntoGraph(context, request.window, state->popupTextWindow,
                                   GetRecordInt32(*state->graph, kTextSizeOffset),
                                   PopupArea(request.window, context, screenPlot));
        }
    }
    // The window may have lost its records to nothing here: a close that
    // arrived during the paint waits for the bracket to end.
    hitResult = context->hitElement;
    state->view.hitSeries = context->hitSeries;
    state->view.hitValue = 0;
    if (request.outputKind == kOutputEmfPlus) {
        if (context->graphics) GdipDeleteGraphics(context->graphics);
        context->graphics = nullptr;
        if (request.fileName.length() == 0) result = GetGdiplusMetafileHandle(metafile);
        EndGdiplusMetafile(metafile);
    }
    const COLORREF background = GetElementColour(context, kBackgroundElement);
    FreeDrawContext(context);

    if (freshCache) {
        SelectObject(memory, memoryOld);
        DeleteDC(memory);
        const bool cancelled = !wasCancelled && LongOperation.CancelRequested;
        if (cancelled) {
            // A half-drawn picture is never kept nor shown: the target gets
            // the bare background, and the next paint draws afresh.
            DropCache(state);
            HBRUSH brush = CreateSolidBrush(background);
            RECT all{0, 0, request.width, request.height};
            FillRect(request.dc, &all, brush);
            DeleteObject(brush);
        } else {
            CopyCache(request.dc, state);
        }
    }
    if (request.outputKind == kOutputScreen && !request.hitTest && !request.atPoint) DrawFrontObjects(request, state);
    // An edit or resize served during the paint made this picture old.
    if (state->cacheStale && state->paintDepth == 1) DropCache(state);
    return result;
}

namespace {

enum class ScreenRendering { Paint, AtPoint, HitTest };

// The screen rendering of the window at its graph size onto the device
// context: the whole graph, the procedure's paint for the client point, or
// a hit test there; the hit element (0 when none).
int32_t RenderOnScreen(HWND window, HDC dc, GraphWindowState* state, ScreenRendering what, int32_t x, int32_t y)
{
    int32_t width = 0, height = 0;
    if (!GetGraphWindowClientSize(window, width, height)) return 0;
    RenderRequest request = WholeGraphRequest(window, dc, kOutputScreen, width, height);
    request.atPoint = what == ScreenRendering::AtPoint;
    request.hitTest = what == ScreenRendering::HitTest;
    request.pointX = x;
    request.pointY = y;
    int32_t hit = 0;
    RenderGraph(request, state, hit);
    return hit;
}

} // namespace

void PaintGraphToDC(HWND window, HDC dc, GraphWindowState* state)
{
    RenderOnScreen(window, dc, state, ScreenRendering::Paint, 0, 0);
}

int32_t HitTestGraph(HWND window, GraphWindowState* state, int32_t x, int32_t y)
{
    HDC dc = GetDC(window);
    const int32_t hit = RenderOnScreen(window, dc, state, ScreenRendering::HitTest, x, y);
    ReleaseDC(window, dc);
    return hit;
}

void PaintGraphAtPoint(HWND window, GraphWindowState* state, int32_t x, int32_t y)
{
    HDC dc = GetDC(window);
    RenderOnScreen(window, dc, state, ScreenRendering::AtPoint, x, y);
    ReleaseDC(window, dc);
    // What the procedure drew at the point is on the window alone: the
    // cached picture no longer shows the graph, and the next paint draws
    // it afresh.
    DiscardGraphCache(state);
}

void MarkGraphChanged(HWND window, GraphWindowState* state)
{
    if (!state) return;
    state->changedSinceStored = 1;
    DiscardGraphCache(state);
    InvalidateRect(window, nullptr, FALSE);
    if (!IsGraphPainting(state)) UpdateWindow(window);
    UpdateGraphToolbar(window, state, false);
}
