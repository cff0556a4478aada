// The element properties dialog: the window's context menu asks it to edit
// one element of a graph (a series, a line, a marker set, an area, a text,
// an axis) through an ElementPropertiesRequest: the element's codes into
// the request's copy of the style table, the values shown, the texts and
// captions. The dialog shows one or two pages chosen by the request's kind,
// lets the user change colours, line style and width, fill pattern, marker
// symbol and size, a text with its rotation, a number, an option or the
// range of the element's axis, and on OK hands the changed request back.
// Writing the request into the graph, with its undo step, is the caller's.
//
// The dialog works on a copy of the request; Cancel leaves the caller's
// request as it was. User-interface thread only; one dialog at a time.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/element_style_table.h"
#include "app/graphs/graph_record.h"
#include "platform/user.h"

// An element code that names nothing: its control is left out.
constexpr int32_t kElementNotOffered = 2147483647;
// Page kinds.
constexpr int32_t kElementXAxisPage = 1;
constexpr int32_t kElementYAxisPage = 2;
constexpr int32_t kElementTwoPages = 4;
// Option states.
constexpr int32_t kElementOptionNone = 0;
constexpr int32_t kElementOptionOn = 1;
constexpr int32_t kElementOptionOff = 2;
// The last element kind; each kind has its page template.
constexpr uint8_t kLastElementKind = 9;
// The line colour code whose marker is fixed to symbol 8.
constexpr int32_t kFixedMarkerColourCode = 277;
constexpr uint32_t kElementTextCapacity = 264;
constexpr uint32_t kElementLabelLength = 80;

struct ElementPropertiesRequest {
    int32_t graphType;
    int32_t helpId;
    // The number of the value field (the largest double: none).
    double value;
    // The element's axis, for the axis page.
    GraphAxisFields axis;
    // Codes into the style table (kElementNotOffered: not offered).
    int32_t lineColour;
    int32_t lineStyle;
    int32_t lineWidth;
    int32_t fillPattern;
    int32_t fillColour;
    int32_t markerSymbol;
    int32_t markerSize;
    // Passed on unchanged for the caller.
    int32_t extraCode;
    // 1: the rotation list offers only 0 and 90 degrees.
    int32_t rotationMode;
    int32_t pageKind;
    int32_t optionState;
    // Tenths of a degree: 0, 450 or 900.
    int32_t rotation;
    WCHAR text1[kElementTextCapacity];
    // The bit of style entry 1 the option box shows when the option state
    // is none.
    uint8_t optionBit;
    uint8_t elementKind;
    WCHAR caption[kElementTextCapacity];
    WCHAR optionCaption[kElementTextCapacity];
    WCHAR valueCaption[kElementTextCapacity];
    // At most kElementLabelLength characters are edited.
    WCHAR text2[kElementTextCapacity];
    uint8_t styleTable[kElementStyleTableSize];
};

// A request with nothing offered: every code kElementNotOffered, no value,
// no texts, the graph's style table.
void InitElementPropertiesRequest(ElementPropertiesRequest& request, const GraphRecord& graph, int32_t graphType);

struct ElementDialogState {
    HWND owner;
    HWND dialog;
    HWND page;
    int32_t pageIndex;
    ElementPropertiesRequest request;
    // The codes the request came with, which the first of two element
    // pages edits.
    int32_t lineColour;
    int32_t markerSymbol;
    int32_t fillColour;
};

// The page last confirmed with OK.
extern int32_t RememberedElementPage;
// The state of the open dialog; none while no dialog is open.
ElementDialogState* OpenElementDialogState();

// False at once for no request or an element kind of 0 (or above the last
// kind); else runs the dialog at the pointer and answers true when the
// user pressed OK, with the request updated.
bool ShowElementPropertiesDialog(HWND owner, ElementPropertiesRequest* request);
// Module start-up: page 0.
void InitElementPropertiesDialog();

INT_PTR CALLBACK ElementDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ElementPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ElementAxisPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The marker symbols with a fill colour.
bool IsFilledMarkerSymbol(int32_t symbol);
