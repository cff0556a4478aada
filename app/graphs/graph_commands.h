// The window procedure of every graph window: the frame's questions (kind,
// graph type, what can be undone), the graph commands of the menus and
// toolbars, keyboard, wheel, painting, the store prompt on closing and the
// freeing of the records.
#pragma once

#include <cstdint>

#include "app/base/edit_messages.h"
#include "app/base/window_kinds.h"
#include "app/graphs/graph_window.h"
#include "lang/graphs_ids.h"

// Private messages besides the Edit menu's questions (edit_messages.h) and
// the kind question (window_kinds.h).
constexpr UINT kGraphCommandMessage = 32770;
constexpr UINT kForgetSavedAnalysisMessage = 32771;
constexpr UINT kFrameChildNotice = 32773;
constexpr UINT kHelpTopicMessage = 32787;
constexpr UINT kGraphFormatToolbarMessage = 32798;
constexpr UINT kGraphRecordMessage = 32799;
constexpr UINT kHasSavedAnalysisMessage = 32809;
constexpr UINT kDiscardCacheMessage = 32810;
constexpr UINT kInfoReportClosedMessage = 32816;
constexpr UINT kDocumentClosingMessage = 32817;
constexpr UINT kPopupTextWindowMessage = 32840;
constexpr UINT kGridLinesStateMessage = 32846;
constexpr UINT kBackgroundColourMessage = 32847;
constexpr UINT kGraphTypeMessage = 32850;

// Commands (kGraphCommandMessage's wParam).
enum GraphCommand : uint32_t {
    kCmdSaveGraphAs = 1798,
    kCmdPrintGraph = 1801,
    kCmdGraphInformation = 1885,
    kCmdToggleGridLines = 1891,
    kCmdStoreAnalysis = 1904,
    kCmdCaptureWindow = 1924,
    kCmdFormatBackground = 1932,
    kCmdGraphTypeOption = 1933,
    kCmdPrintYoudenPlots = 1934,
    kCmdChooseFont = 1941,
    kCmdLargerText = 1942,
    kCmdSmallerText = 1943,
    kCmdFormatGraph = 1962,
    kCmdOpenCopy = 1993,
    kCmdInfoBoxSheet = 1997,
    kCmdRefreshToolbar = 2000,
    kCmdInsertTextBox = 2004,
    kCmdAddHorizontalLine = 2005,
    kCmdAddVerticalLine = 2006,
    kCmdInsertLine = 2007,
    kCmdInsertEllipse = 2010,
    kCmdInsertRectangle = 2011,
    kCmdInsertBracket = 2012,
    kCmdResetFormat = 2013,
    kCmdInsertRangeBar = 2040,
    kCmdSaveToWord = 2046,
    // The frame's Graph axes command, which has a number of its own.
    kCmdFormatAxes = ID_FORMAT_GRAPH_AXES,
};
// The undo kind the frame's Undo item names (UI string 1300 + it).
constexpr LRESULT kGraphUndoKind = 50;

LRESULT CALLBACK GraphWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// One command; true when it was carried out (a deferred or unavailable
// command answers false).
bool RunGraphCommand(HWND window, GraphWindowState* state, uint32_t command);
// Copies the record into the item's blob (kind 1 at 33,112, kind 2 at
// 44,744), hands the item to the navigator and clears the changed flag;
// false without an item.
bool SaveGraphAnalysis(HWND window, GraphWindowState* state);
bool CopyGraphToSavedAnalysis(GraphWindowState* state);
// The remembered size after a restored resize to the outer size: halfway
// from the old toward the new, each half truncated.
int32_t BlendRememberedSize(int32_t remembered, int32_t size);
// Runs what arrived while the window painted.
void RunDeferredGraphWork(HWND window, GraphWindowState* state);
