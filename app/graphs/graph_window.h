// The graph window: the MDI child that owns one graph's records (the
// procedure's parameter record, the GraphRecord and the saved-analysis item)
// from the moment CreateGraphWindow is called, paints them through the
// procedure's paint callback, keeps an undo stack of edits, and frees
// everything when it is destroyed. This module holds the creation call, the
// callback set, the per-window state and the optional status bar with its
// slider; the messages live in graph_commands, the drawing in graph_render.
//
// User-interface thread only. Creation is not re-entrant: the state being
// created waits in one module variable for WM_CREATE.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "platform/gdi.h"
#include "platform/user.h"

struct GraphUndoStack;
struct GraphViewState;

// The procedures a graph procedure hands over. paint, freeRecords and
// setUpGraphRecord are required; the others may be null.
using GraphPaintProc = void (*)(DrawContext* context, void* parameters, GraphRecord* graph, GraphViewState* view);
using GraphFreeRecordsProc = void (*)(void* parameters);
using GraphPaintAtPointProc = void (*)(DrawContext* context, void* parameters, GraphRecord* graph,
                                       GraphViewState* view, int32_t x, int32_t y);
using GraphClickProc = bool (*)(HWND window, void* parameters, GraphRecord* graph, GraphViewState* view, int32_t x,
                                int32_t y);
using GraphWriteInfoProc = HWND (*)(HWND window, void* parameters);
using GraphSetUpRecordProc = void (*)(void* parameters, GraphRecord* graph);

struct GraphWindowCallbacks {
    GraphPaintProc paint;
    GraphFreeRecordsProc freeRecords;
    GraphPaintAtPointProc paintAtPoint;
    GraphClickProc clickGraph;
    GraphWriteInfoProc writeGraphInfo;
    GraphSetUpRecordProc setUpGraphRecord;
};

// A hit rectangle nobody wrote: left and top INT_MAX, right and bottom
// INT_MIN.
constexpr int32_t kEmptyHitLow = 2147483647;
constexpr int32_t kEmptyHitHigh = -2147483647 - 1;
enum GraphHitRectangle : int32_t {
    kHitGraphTitle = 0,
    kHitXAxisTitle = 1,
    kHitYAxisTitle = 2,
    kHitXTickBand = 3,
    kHitYTickBand = 4,
    kHitInfoBox = 5,
    kHitRectangleCount = 6,
};

// What every paint, click and object procedure receives; the frame
// painters fill it on screen renderings.
struct GraphViewState {
    double xScale;
    double yScale;
    double markerExtent;
    int32_t markerExtentInt;
    int32_t frameLineWidth;
    int32_t referenceLineWidth;
    int32_t frameLeftExtent;
    int32_t frameBottomExtent;
    // For the paint procedure's own use; the window deletes the object when
    // it is destroyed.
    HGDIOBJ paintObject;
    int32_t paintValues[4];
    RECT hitRectangles[kHitRectangleCount];
    RECT plot;
    int32_t textLineHeight;
    int32_t averageCharWidth;
    int32_t hitSeries;
    int32_t hitValue;
};
// Every hit rectangle emptied.
void ClearHitRectangles(GraphViewState& view);

// Commands that can wait for a paint to end; further ones are dropped.
constexpr uint8_t kDeferredCommandSlots = 8;

// The per-window record, zero-filled at creation.
struct GraphWindowState {
    GraphRecord* graph;
    HWND statusBar;
    HWND infoReportWindow;
    HWND popupTextWindow;
    GraphViewState view;
    GraphWindowCallbacks callbacks;
    void* parameters;
    SavedAnalysis* savedAnalysis;
    GraphUndoStack* undo;
    int32_t graphType;
    int32_t helpTopic;
    int32_t titleId;
    POINT dragStart;
    POINT dragCurrent;
    POINT contextPoint;
    HBITMAP valueBoxBackground;
    HBITMAP cacheBitmap;
    int32_t cacheWidth;
    int32_t cacheHeight;
    int32_t insertionTool;
    POINT toolStart;
    RECT valueBox;
    RECT dragRectangle;
    uint8_t hitObject[16];
    int32_t hitDetail;
    int32_t handle;
    uint8_t dragMode;
    uint8_t hitObjectKind;
    uint8_t feedbackPending;
    uint8_t changedSinceStored;
    uint8_t minimized;
    uint8_t leaveTracking;
    // Work that arrived while the window was painting and waits for the
    // paint to end (graph_commands runs it): a close, commands in order,
    // another paint.
    uint8_t paintDepth;
    uint8_t closeDeferred;
    uint8_t repaintDeferred;
    // The cache was discarded during the paint: it goes when the paint ends.
    uint8_t cacheStale;
    uint8_t deferredCount;
    uint32_t deferredCommands[kDeferredCommandSlots];
};

// What the window needs of the frame above it. Filled at start-up by the
// program's wiring; an entry left empty does nothing and answers false,
// none or 0 (so a dialog answered that way is a cancelled one).
struct GraphWindowServices {
    HWND (*FrameWindow)();
    HWND (*MdiClient)();
    // The remembered graph window size of the pair (0 the first, 1 the
    // second).
    bool (*GetRememberedSize)(int32_t pair, int32_t& width, int32_t& height);
    void (*SetRememberedSize)(int32_t pair, int32_t width, int32_t height);
    void (*ShowHelpTopic)(int32_t topic);
    bool (*RightToLeftUi)();
    // The frame's format toolbar: the fields of the mask (the bits of the
    // frame's format toolbar link); alignment 1 left, 2 right, 3 centre.
    void (*UpdateFormatToolbar)(uint32_t mask, WideView face, int32_t points, int32_t alignment, bool bold,
                                bool italic, bool underline, bool shadow);
    // The font dialog (kind 4, no colour); true with the chosen font.
    bool (*ChooseFontDialog)(LOGFONTW& font);
    // The notice that a command's routine is not built yet.
    void (*ShowCommandNotAvailable)(uint32_t commandId);
    void (*TrackSharedPopupMenu)(HWND window, int32_t kind, LPARAM position);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam);
    // Hands the item to the navigator: added, or its blob replaced.
    void (*StoreSavedAnalysis)(SavedAnalysis& item);
    void (*RerunSavedAnalysisCopy)(const SavedAnalysis& item);
    // Yes / No / Cancel (withCancel) or Yes / No, warning icon; the answer
    // is IDYES, IDNO or IDCANCEL.
    int32_t (*AskSaveGraphChanges)(HWND owner, WideView text, bool withCancel);
    // Told once per window when its undo stack failed and was turned off.
    void (*ShowUndoFailed)(HWND window);
};
void SetGraphWindowServices(const GraphWindowServices& services);
bool IsGraphWindowServicesFilled();
const GraphWindowServices& GetGraphWindowServices();

// The class name, kept the same for the life of the process (a reset of the
// window's format never makes a new one).
constexpr char16_t kGraphWindowClassName[] = u"{F9F90313-C985-4A93-9001-B868119956C5}";
constexpr int32_t kGraphWindowIcon = 6101;
// The title whose graphs share the second remembered size.
constexpr int32_t kSecondSizeTitle = 307;

bool RegisterGraphWindowClass();

// A zeroed graph record for a procedure to fill and hand to
// CreateGraphWindow (which frees it with delete); none without memory.
GraphRecord* NewGraphRecord();

// Takes over *parameters, *graph and *item (each pointer is cleared) also
// when it fails; the window, or none after the message of the failure.
HWND CreateGraphWindow(int32_t graphType, int32_t helpTopic, int32_t titleId, GraphPaintProc paint,
                       void** parameters, GraphRecord** graph, GraphFreeRecordsProc freeRecords,
                       GraphPaintAtPointProc paintAtPoint, GraphClickProc clickGraph,
                       GraphWriteInfoProc writeGraphInfo, GraphSetUpRecordProc setUpGraphRecord,
                       SavedAnalysis** item, bool recalled);

GraphWindowState* GetGraphWindowState(HWND window);
// The state CreateGraphWindow is making, taken once by WM_CREATE.
GraphWindowState* TakeGraphWindowStateBeingCreated();
int32_t GetGraphWindowType(const GraphWindowState* state);
GraphRecord* GetGraphWindowRecord(const GraphWindowState* state);
// True for a window of the graph window class.
bool IsGraphWindow(HWND window);

// The remembered size pair a window of the title uses: 1 for title 307,
// else 0. The same pair is read at creation and written on every resize.
int32_t RememberedSizePair(int32_t titleId);
// The remembered size, clamped so that the window fits the work area of
// the screen (and is never smaller than 120 x 90).
void RememberedGraphWindowSize(int32_t titleId, int32_t& width, int32_t& height);

int32_t MirrorClientX(HWND window, int32_t x);
void MirrorClientRect(HWND window, RECT& rectangle);

// The MDI child for the state: title from the UI string, cascade position,
// remembered size.
HWND CreateGraphChildWindow(GraphWindowState* state);
// Frees what the state owns: freeRecords (parameter record), the graph
// record, the undo stack, the saved-analysis item; each pointer cleared.
void FreeGraphWindowRecords(GraphWindowState* state);

constexpr int32_t kGraphStatusBarId = 1;
constexpr int32_t kGraphSliderId = 2;
// The status bar with its slider for slider kinds 1 and 2; none otherwise.
HWND CreateGraphStatusBar(HWND window, GraphWindowState* state);
LRESULT CALLBACK GraphStatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t MeasureStatusText(HWND statusBar, WideView text);

// Module initialiser: clears the module state, makes the graph window's
// client size the drawing contexts' size source and the export's renderer
// the painter of graph bitmaps, and forgets the Youden print choices.
void InitGraphWindowModule();
