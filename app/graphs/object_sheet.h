// The graph-object format sheet: the text, text colour and alignment,
// rotation, font, outline and fill colours, fill pattern, line style,
// width and line ends of one annotation object, on the pages its kind
// has. The sheet works on a copy of the object's record; OK pushes the
// object's present record onto the window's undo stack (one step) and
// copies the edited record over it. Cancel leaves the object and the undo
// stack as they were.
//
// User-interface thread only; one sheet at a time.
#pragma once

#include <cstdint>

#include "app/graphs/element_style_table.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "platform/user.h"

struct ObjectSheetState {
    HWND graphWindow;
    HWND sheet;
    HWND page;
    int32_t currentPage;
    // The font page's sample font; none when no sample was made.
    HFONT sampleFont;
    GraphObject working;
    // The graph's table, from which the samples are drawn.
    uint8_t styleTable[kElementStyleTableSize];
    // The graph's text size, for an object that takes the graph's.
    int32_t graphTextSize;
    // The points the font page shows.
    int32_t shownPoints;
    // The label field's last read gave plain text (the user was told).
    bool textStoredPlain;
};

// The page last shown when the sheet closed with OK.
extern int32_t ObjectSheetLastPage;
ObjectSheetState* OpenObjectSheetState();

// Runs the sheet on the object of the window: true when the user confirmed
// with OK, with the object changed (or, for an autosized text box left
// without text, deleted) and one undo step pushed. False for no object.
bool OpenGraphObjectFormatSheet(HWND graphWindow, GraphUndoStack* undo, const GraphRecord& graph,
                                const GraphViewState& view, GraphObject* object);
// Module start-up: page 0.
void InitObjectFormatSheet();

INT_PTR CALLBACK ObjectFormatSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectBoxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectTextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectFontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectLinePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectRangeBarPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
