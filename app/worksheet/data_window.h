// The data window: the document's one spreadsheet view, an MDI child that
// holds one or two grid panes, the cell-entry bar along its top, the
// splitter box, its own scroll bars and size box. Its procedure is the hub
// of the spreadsheet: the frame forwards commands and asks edit states
// here, keys and the wheel arrive here, and the work goes on to the
// painting, scrolling, keyboard, editor, mouse, command and clipboard
// modules.
//
// This module also keeps what those modules share: the child windows, the
// grid font and its metrics, the view origin (current cell and scroll
// position) and the cell-format lookup.
//
// Invariant of the view origin, kept by SetPaneOrigin: the current row is
// firstRow + rowOffset; the current column is left.firstColumn +
// left.columnOffset and also right.firstColumn + right.columnOffset.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/base/edit_messages.h"
#include "app/base/window_kinds.h"
#include "app/worksheet/grid_mouse.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

#include <cstdint>

// Window classes.
inline constexpr const WCHAR* kDataWindowClass = u"{B9667F28-5576-4C0A-92B8-D4FF65540506}";
inline constexpr const WCHAR* kGridPaneClass = u"{80EAFD4B-98D1-42A3-8E79-7C636D0AD509}";
inline constexpr const WCHAR* kSplitterBoxClass = u"{3CB50DF4-0F1F-4AD4-B91F-295F3F8F5458}";
inline constexpr const WCHAR* kEntryBarClass = u"{D57A6FB8-C7EE-416D-8623-C61B0444FC53}";

// Control ids of the children.
constexpr int32_t kSizeBoxId = 1;
constexpr int32_t kVScrollBarId = 2;
constexpr int32_t kHScrollBarId = 3;
constexpr int32_t kEntryBarId = 9;

// Private messages (WM_APP + n); the edit-state questions are those of
// app/base/edit_messages.h.
constexpr UINT kDataCommandMessage = 32770; // menu command, wParam = id
constexpr UINT kActiveChildNotice = 32773;  // to the frame: lParam the kind
constexpr UINT kInsertDeleteMessage = 32781;
constexpr UINT kDocumentMergedMessage = 32786;
constexpr UINT kContextHelpMessage = 32787;
constexpr UINT kFileNameChangedMessage = 32790;
constexpr UINT kCancelMouseMessage = 32795;
constexpr UINT kFormatToolbarMessage = 32798;
constexpr UINT kSplitMessage = 32806;
constexpr UINT kSelectionShapeMessage = 32818;
constexpr UINT kSelectionKindMessage = 32821;
constexpr UINT kCurrentCellExcludedMessage = 32822;
constexpr UINT kCurrentCellQueryMessage = 32841;
constexpr UINT kEntryCommitRequest = 32842; // wParam of WM_APP + 2 to the entry field
constexpr UINT kEntryBarOptionMessage = 32844;
constexpr UINT kEditModeMessage = 32845;
constexpr UINT kGridLinesCheckMessage = 32846;
constexpr UINT kRecoveryCopyQuery = 32848;

// The column that is never shown as a whole visible column.
constexpr int32_t kLastGridColumn = 16383;

struct GridMetrics
{
    int32_t charWidth;
    int32_t textHeight;
    int32_t rowHeight; // textHeight + 3
    int32_t rowHeightPoints;
    int32_t clientWidth;
    int32_t clientHeight;
};

struct PaneOrigin
{
    int32_t firstColumn;
    int32_t columnOffset;
};

struct ViewOrigin
{
    int32_t firstRow; // 1 after a reset
    int32_t rowOffset;
    PaneOrigin left;
    PaneOrigin right;
};

// The splitter's drag (a reversible track line while the box is dragged).
struct SplitterDragState
{
    bool dragging;
    int32_t trackX; // x of the drawn track line, -1 when none
    int32_t grabX;  // where in the box the drag began
};

struct DataWindowState
{
    HWND dataWindow;
    HWND leftPane;
    HWND rightPane;
    HWND splitterBox;
    HWND vScrollBar;
    HWND hScrollBar;
    HWND sizeBox;
    HWND entryBar;
    HWND entryLabel;
    HWND entryEdit;
    HWND cellEditor;
    HFONT gridFont;
    HFONT savedFont;
    GridMetrics metrics;
    int32_t rowHeaderChars; // 11
    ViewOrigin view;
    bool leftPaneActive;
    bool entryEditing;
    bool entryChangesAreTyping;
    bool cellEditing;
    bool listEditing;
    bool colourSwapMode;
    bool frameShown;
    bool minimized;
    int32_t lastWidth;
    int32_t lastHeight;
    SplitterDragState splitter;
    DragSelectionState mouse;
    // Grid cursors: sizing column, selecting, column zone, row zone.
    HCURSOR cursors[4];
    UINT cellFormat;  // "QuorvelCell"
    UINT cellsFormat; // "QuorvelCells"
};
extern DataWindowState DataWin;

// What the window keeps in the options: placement (16-bit each),
// maximised, the entry bar, Enter moving down, grid lines and the
// spreadsheet font (its height in pixels of the screen).
struct DataWindowOptions
{
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    bool maximized;
    bool showEntryBar;
    bool enterMovesDown;
    bool gridLines;
    // A byte the document keeps for the window's display.
    uint8_t displayOption;
    LOGFONTW font;
};
extern DataWindowOptions DataWindowSettings;

// Kept in the document: the split position (x in pixels of the left
// pane's width) and whether the view is split. A new document: 100, off.
extern int16_t DocumentSplitPosition;
extern bool DocumentSplitOn;

// What the window needs of the modules above the worksheet. Each is filled
// at start-up by the program's wiring (and in tests by the real modules);
// one left null does nothing and answers 0 or false.
struct DataWindowServices
{
    // Selection of the document.
    bool (*GetSelection)(int32_t& kind, int32_t& column1, int32_t& row1, int32_t& column2,
                         int32_t& row2);
    void (*SetSelection)(int32_t kind, int32_t column1, int32_t row1, int32_t column2,
                         int32_t row2);
    void (*ClearSelection)();
    // Command states of the toolbars and menus.
    void (*ApplyCommandStates)(bool force);
    // The status bar's message pane: id 0 the idle text.
    void (*SetStatusText)(uint32_t id);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam, int32_t kind);
    // The undo journal: the newest step's code (false: nothing to undo) and
    // its replay.
    bool (*GetUndoOperation)(int32_t& code);
    void (*UndoLastStep)();
    // Document windows.
    void (*SetLastActiveWindow)(HWND window);
    void (*FitChildWindowRect)(HWND client, bool maximized, int32_t& x, int32_t& y, int32_t& width,
                               int32_t& height);
    // Colours: the spreadsheet colours of the options, high contrast.
    void (*LoadSpreadsheetColours)();
    bool (*IsHighContrast)();
    // Menus: the shared document-window popup (kind 3 for this window).
    void (*TrackSharedPopupMenu)(HWND window, int32_t kind, int32_t x, int32_t y, bool keyboard);
    // The format toolbar: mask, face, size, alignment code 1 left 2 right 3
    // centred, bold, italic, underline.
    void (*UpdateFormatToolbar)(uint32_t mask, WideView face, int32_t size, int32_t alignment,
                                bool bold, bool italic, bool underline);
    void (*ShowHelpTopic)(int32_t topic);
    void (*RunPageSetupDialog)();
    void (*CaptureWindowToFile)(HWND window);
    bool (*RightToLeftUi)();
    // The document's file name (empty: none yet), for the title.
    WideView (*DocumentFileName)();
    // The notice that a command's routine is not built yet.
    void (*ShowCommandNotAvailable)(uint32_t commandId);
    // The option that in-cell editing offers the column's texts
    // (completion and the drop-down list); null: off.
    bool (*CellValueListOn)();
    // A text in the status bar's message pane (the dragged block's size).
    void (*ShowStatusBarText)(WideView text);
    // The corner the selection was started from (false: no selection).
    bool (*GetSelectionAnchor)(int32_t& column, int32_t& row);
    // The document's selection service: 1 copies the selection into the
    // copy store, 3 pastes the copy store's block with its first cell at
    // the cell; false when it did nothing.
    bool (*EditSelection)(int32_t operation, int32_t column, int32_t row);
    // Empties the selected cells, recording each while record holds (a
    // cell that cannot be recorded resets the journal and turns it off).
    void (*ClearSelectedCells)(bool& record);
    // The selection as tab-separated Unicode text in a movable block the
    // caller owns; null when there is none.
    HGLOBAL (*SelectionToClipboardText)();
    // The frame's Find and Replace dialogs, on the search texts the frame
    // remembers (each 264 units).
    bool (*RunFindDialog)(WideSpan searchText, bool& wholeCell);
    bool (*RunReplaceDialog)(WideSpan searchText, WideSpan replacement, bool& allColumns,
                             bool& replaceAll, bool& wholeCell);
    WideSpan (*RememberedFindText)();
    WideSpan (*RememberedReplaceText)();
    // The frame's Fill column dialog (the formula holds 264 units; OK
    // accepts only a formula that compiles) and its Fill series dialog
    // (start value, increment and series kind from the start text).
    bool (*RunFillColumnDialog)(int32_t& column, int32_t& firstRow, int32_t& lastRow, WideSpan formula,
                                bool& valuesOnly, bool& emptyOnly);
    bool (*RunFillSeriesDialog)(WideView startText, double& startValue, double& increment, int32_t& kind);
};
void SetDataWindowServices(const DataWindowServices& services);
// Whether the wiring has lent the table (any entry set).
bool IsDataWindowServicesFilled();
const DataWindowServices& DataWindowServicesTable();

// Module lifecycle.
void InitDataWindowModule();
// Entry bar, Enter moving down and grid lines on, a 10-point Arial, no
// placement.
void SetDefaultDataWindowSettings();
void InitDataWindowState();
void FinishDataWindowModule();
bool RegisterDataWindowClass();
bool RegisterGridClass();
bool RegisterSplitterBoxClass();

// Opens the data window or brings it forward; null when a class or the
// window cannot be made (after telling the user, errors 4 and 3).
HWND ShowDataWindow(WideView documentPath, bool resetView);
// Repaints both panes completely when the window exists.
void RefreshDataWindow();
void CreateDataWindowChildren(HWND dataWindow);
void LayoutDataWindow(HWND dataWindow);
void MovePane(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
void SetDataWindowTitle(HWND window);
// Stores a half-typed value: closes the in-cell editor or commits the
// entry bar.
void EndCellEditing();
void ResetViewOrigin();

LRESULT CALLBACK DataWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GridWindowProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam);

// Grid geometry and view.
void BeginGridMetrics(bool haveDc, HWND window, HDC& dc);
void EndGridMetrics(bool haveDc, HWND window, HDC dc);
int32_t GetRowHeaderWidth(HWND pane);
bool IsLeftPane(HWND pane);
HWND GetActivePane();
void GetPaneOrigin(HWND pane, int32_t& firstColumn, int32_t& columnOffset);
void SetPaneOrigin(HWND pane, int32_t firstColumn, int32_t columnOffset);
void RestoreGridView(int32_t firstRow, int32_t rowOffset, int32_t leftFirstColumn,
                     int32_t leftColumnOffset, int32_t rightFirstColumn, int32_t rightColumnOffset);
int32_t GetPaneUndoSign(HWND pane);
// The current cell of the view.
int32_t CurrentColumn();
int32_t CurrentRow();
// Width of column c in pixels: (its width in characters + 1) x charWidth.
int32_t GetColumnPixelWidth(int32_t column);
void GetVisibleRowCount(int32_t& count);
void GetVisibleColumnCount(HWND pane, int32_t& count);
int32_t GetRowScrollStep();
bool GetHorzTrackPos(HWND pane, int32_t& position);
void DrawCellText(bool latinDigits, HDC dc, int32_t x, int32_t y, const WCHAR* text);
COLORREF GetSelectionColour();
void GetHeaderPenAndBrush(int32_t style, COLORREF& colour, HBRUSH& brush, HPEN& pen);

// Alignment codes: 0 right, 1 left, 2 centred.
void GetCellFormat(int32_t column, int32_t row, bool& bold, bool& italic, bool& underline,
                   int32_t& alignment);
// The caller deletes the font.
void CreateCellFont(int32_t column, int32_t row, HFONT& font, int32_t& alignment);
void UpdateFormatToolbarForCell(HWND pane);
