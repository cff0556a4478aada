// Rendering a graph window's records: every picture of a graph, and every
// hit test, is one call of RenderGraph, which makes a fresh DrawContext for
// the target, runs the procedure's paint callback on it and frees it. The
// screen keeps the last rendering as a bitmap of the window's size, so a
// plain repaint is one copy; every edit, resize, slider or font change
// discards it (DiscardGraphCache, or MarkGraphChanged for an edit).
//
// A paint callback polls for Stop, and a poll serves a waiting message: a
// close, a command or another paint of this window may arrive in the
// middle of the drawing. The window defers them until the paint ends
// (graph_commands runs them), so the records never go away under a paint.
// A paint the user cancelled leaves no half-drawn cache behind.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"

struct RenderRequest {
    HWND window;
    HDC dc;
    bool colour;
    uint8_t outputKind;
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    bool atPoint;
    int32_t pointX;
    int32_t pointY;
    // Output kind 4: the metafile's file, empty to record it in memory.
    WideView fileName;
    bool hitTest;
};

// A request for the whole graph in an output of the given size, from the
// origin, with no point asked about; callers set the rest.
RenderRequest WholeGraphRequest(HWND window, HDC dc, uint8_t outputKind, int32_t width, int32_t height,
                                bool colour = true);

// Renders the request; the hit element (0 when none) into hitResult. For
// output kind 4 with no file name the metafile handle recorded in memory;
// otherwise none.
HANDLE RenderGraph(const RenderRequest& request, GraphWindowState* state, int32_t& hitResult);

// The screen rendering of the window at its graph size onto the device
// context (through the cache).
void PaintGraphToDC(HWND window, HDC dc, GraphWindowState* state);
// The client size plus one in each direction, less the status bar's
// height plus one when the window shows one; false for a window that is
// not a graph window.
bool GetGraphWindowClientSize(HWND window, int32_t& width, int32_t& height);
// The element code under the client point (0 when none): a rendering in
// hit-test mode, which never uses the cache.
int32_t HitTestGraph(HWND window, GraphWindowState* state, int32_t x, int32_t y);
// The graph procedure's paint for a click at the client point (its point
// information, say) on the window's screen, past the cache.
void PaintGraphAtPoint(HWND window, GraphWindowState* state, int32_t x, int32_t y);
void DiscardGraphCache(GraphWindowState* state);
// True while the window is in the middle of a paint.
bool IsGraphPainting(const GraphWindowState* state);
// Changed since stored, cache discarded, repainted at once, toolbar
// refreshed.
void MarkGraphChanged(HWND window, GraphWindowState* state);
// Counts of the full paints (paint callback run on the screen) and of the
// cache copies since start-up, for tests of the cache.
uint32_t GraphFullPaintCount();
uint32_t GraphCacheCopyCount();
// Installs GetGraphWindowClientSize as the drawing context's size source.
void InitGraphRenderModule();
