// The print dialog of the spreadsheet (data) and of results pages: the
// current printer (and a button to choose another), black and white,
// portrait or landscape and the four page margins in millimetres; for the
// spreadsheet also what to print. It gives the caller its choices and a
// printer device context with the orientation set.
#pragma once

#include "app/base/page_setup.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "lang/shell_ids.h"

#include <cstdint>

constexpr int32_t kDataPrintHelpId = 614;
constexpr int32_t kResultsPrintHelpId = 56;

// What the spreadsheet prints; the kinds are the radio buttons
// IDC_PRINT_RANGE_BASE + kind.
constexpr int32_t kPrintRangeAll = 1;
constexpr int32_t kPrintRangeSelection = 2;
constexpr int32_t kPrintRangeCurrentPage = 3;
constexpr int32_t kPrintRangePages = 4;

// The up-down controls offer margins from 0 to 50 mm; a typed margin is
// taken as it stands.
constexpr int32_t kLargestOfferedMargin = 50;

// Runs the dialog over the frame window: kind kDataPrintKind for the
// spreadsheet (the range choice, the selection offered when the range kind
// passed in is kPrintRangeSelection), any other kind for results. True on
// OK: colour, the page setup (margins as typed, an empty box or one without
// a number giving 0; option 1 portrait, 0 landscape; the rest of the record
// copied through), for the spreadsheet the range kind and, for a page
// range, the first and last page in order, and a device context of the
// current printer with that orientation (null when it could not be made;
// the caller deletes it). False on Cancel, the outputs unchanged.
bool RunPrintDialog(int32_t kind, bool colourAllowed, bool& colour, int32_t& rangeKind,
                    int32_t& firstPage, int32_t& lastPage, PageSetup& pageSetup, HDC& dc);

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
