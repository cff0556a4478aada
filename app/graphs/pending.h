// Stand-ins for the graph framework's modules that are not built yet: their
// initialisers hold their slots in the start-up order and do nothing; each
// goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/element_style_table.h"
#include "app/graphs/graph_record.h"
#include "platform/types.h"

void InitGraphObjectDialogs();
void InitGraphPropertySheet();
void InitElementFormatSheet();

// --- the graph formatting dialogs ---
// The element properties dialog, the graph object's format sheet and the
// Format graph dialog are not built yet. The graph window's element menus
// and its double click reach them through these three: each tells the user
// that the dialog is not available yet and answers as a cancelled dialog
// does, so the graph, its objects and the undo stack stay as they were.
struct GraphObject;
struct GraphUndoStack;
struct GraphViewState;

// The request the element properties dialog edits: the element's codes
// into its copy of the style table, the values it shows, its texts.
constexpr int32_t kElementNotOffered = 2147483647;
constexpr uint32_t kElementTextCapacity = 264;
struct ElementDialogRequest {
    int32_t graphType;
    int32_t helpId;
    // The number of the value field (kGraphMissingValue: none).
    double value;
    GraphAxisFields axis;
    // Codes into the style table (kElementNotOffered: not offered).
    int32_t lineColour;
    int32_t lineStyle;
    int32_t lineWidth;
    int32_t fillPattern;
    int32_t fillColour;
    int32_t markerSymbol;
    int32_t markerSize;
    int32_t extraCode;
    int32_t rotationMode;
    int32_t pageKind;
    int32_t optionState;
    int32_t rotation;
    WCHAR text1[kElementTextCapacity];
    uint8_t optionBit;
    uint8_t elementKind;
    WCHAR caption[kElementTextCapacity];
    WCHAR optionCaption[kElementTextCapacity];
    WCHAR valueCaption[kElementTextCapacity];
    WCHAR text2[kElementTextCapacity];
    uint8_t styleTable[kElementStyleTableSize];
};
bool RunElementPropertiesDialog(HWND owner, ElementDialogRequest* request);
bool RunGraphObjectFormatSheet(HWND window, GraphUndoStack* undo, const GraphRecord& graph,
                               const GraphViewState& view, GraphObject* object);
// Opening page 1 colours, 3 labels, 2 axes; focus 2 the X title, 3 the Y
// title, else the graph title.
bool RunFormatGraphDialog(int32_t openingPage, HWND window, int32_t focusItem);
// --- end of the graph formatting dialogs ---
