// The info box property sheet: whether a graph's info box is shown, its
// title, its entries or a free text in their place, and the colours and
// border width of the box. The sheet works on a private copy of the whole
// GraphRecord; each page writes into the copy as the user edits, and only
// OK copies it over the window's record. The window pushes the undo
// snapshot before it opens the sheet and drops it again on Cancel.
//
// User-interface thread only; one sheet at a time.
#pragma once

#include <cstdint>

#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "platform/user.h"

struct InfoBoxSheetState {
    GraphRecord working;
    int32_t currentPage;
    HWND sheet;
    HWND page;
    HWND graphWindow;
};

// The style entries of the box: border colour and fill colour (0 none,
// k palette colour k - 1) and the border width code.
constexpr int32_t kInfoBoxBorderColourEntry = 26;
constexpr int32_t kInfoBoxFillColourEntry = 27;
constexpr int32_t kInfoBoxBorderWidthEntry = 28;

// The page last shown when the sheet closed with OK.
extern int32_t InfoBoxSheetLastPage;
// The state of the open sheet; none while no sheet is open.
InfoBoxSheetState* OpenInfoBoxSheetState();

// Runs the sheet on the window's record from the start page (-1: the page
// last confirmed): true when the user confirmed with OK, with the record
// written.
bool OpenInfoBoxPropertySheet(int32_t startPage, HWND graphWindow, GraphWindowState* state);
// Module start-up: page 0.
void InitInfoBoxSheet();
// Shows page p of the open sheet: 0 the general page, 1 the entries page
// when the box has entries and the box page otherwise, 2 the box page.
void ShowInfoBoxSheetPage(HWND sheet, int32_t page);

INT_PTR CALLBACK InfoBoxPropertySheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoBoxGeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoBoxEntriesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoBoxStylePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
