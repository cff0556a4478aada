// Printing a graph: the graph print dialog chooses the printer, colour or
// black and white, the orientation and the graph's rectangle on the page,
// and the window's renderer draws the graph into that rectangle of one
// printer page. A Youden plot window (graph type 260) holds one plot per
// case; for it a second command prints the plot shown, every plot of the
// window (a page each), the plots of every case from all Youden plot
// windows, or those of one chosen case, a case's plots from several
// windows on consecutive pages of one job, and optionally each case as a
// job of its own (so that a PDF printer makes one file per case).
//
// The every-case printing visits only the cases that have plots, through
// one map from case id to plots made before the first job; a job that
// would print nothing is never started. A Youden window's current plot is
// changed only while one of its pages is drawn and is always back at 0 (its
// normal display) when printing ends.
//
// User-interface thread only; one print job at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_window.h"

constexpr int32_t kYoudenPlotGraphType = 260;
constexpr int32_t kYoudenPrintHelpTopic = 759;
constexpr int32_t kYoudenPrintDialogSlot = 30;
// PDF printers are given this long between the jobs of separate cases.
constexpr uint32_t kPdfJobPauseMs = 1500;

// The part of the Youden plot procedure's parameter record that printing
// uses; the record of a graph window of type 260 begins with it. The plot
// at position p (1..plotCount) is that of case caseIds[p - 1] (a worksheet
// row); position 0 draws the window's normal display, p > 0 only plot p.
struct YoudenPlotRecord {
    int32_t plotCount;
    int32_t currentPosition;
    const int32_t* caseIds;
};

// The choices of the Youden print dialog.
enum YoudenPrintChoice : int32_t {
    kYoudenPrintShown = 1,
    kYoudenPrintWindow = 2,
    kYoudenPrintEveryCase = 3,
    kYoudenPrintOneCase = 4,
};

// What printing takes from the frame above the graph framework, filled at
// start-up by the program's wiring. While an entry is empty: no print
// dialog (a cancelled one), no job (one that cannot start), no printer
// name, cases printed in one job, no pause.
struct GraphPrintServices {
    // The graph print dialog over the frame for the graph window, with its
    // colour and orientation settings kept with the options and the
    // document name after its title: true with the colour chosen, the page
    // size and the graph's rectangle on it (in one unit of the dialog's
    // own) and a printer device context of the chosen printer (none when
    // it could not be made).
    bool (*RunGraphPrintDialog)(HWND graphWindow, bool colourAllowed, WideView documentName, bool& colour,
                                int32_t& pageWidth, int32_t& pageHeight, RECT& graph, HDC& dc);
    // The print job protocol of the frame.
    bool (*StartPrintJob)(HDC dc);
    bool (*NextPrintPage)(HDC dc);
    void (*EndPrintJob)(HDC dc);
    // The user cancelled the running job.
    bool (*PrintJobCancelled)();
    // Marks the running job cancelled and closes its progress window, so
    // that ending it discards the document.
    void (*CancelPrintJob)();
    // The name of the printer the last print dialog chose.
    void (*GetPrinterName)(WideSpan name);
    // The setting of printing each case as a job of its own.
    bool (*GetSeparateCaseJobs)();
    void (*SetSeparateCaseJobs)(bool separate);
    // Waits without handling messages.
    void (*Pause)(uint32_t milliseconds);
};
void SetGraphPrintServices(const GraphPrintServices& services);
bool IsGraphPrintServicesFilled();

// The graph print dialog and a started job: the graph's rectangle on the
// page in printer pixels (the dialog's rectangle scaled by the printable
// size over its page size, each product truncated) and the colour chosen.
// False, with nothing to end, when the dialog was cancelled, gave no page
// or the job could not start.
bool BeginGraphPrint(HWND owner, HDC& dc, int32_t& x, int32_t& y, int32_t& width, int32_t& height, bool& colour,
                     WideView documentName);
// The rectangle in printer pixels of the dialog's rectangle on its page.
RECT MapPrintRectangle(const RECT& graph, int32_t pageWidth, int32_t pageHeight, int32_t printableWidth,
                       int32_t printableHeight);

// Prints the graph on one page; with allPages and a Youden plot window,
// every plot of the window on a page of its own. True when a job ran.
bool PrintGraph(HWND window, GraphWindowState* state, bool allPages);
// The Youden print dialog, then the printing chosen.
bool PrintYoudenPlotsCommand(HWND window, GraphWindowState* state);
// The plots of the case (a worksheet row), or of every case for 0 or
// less, from all Youden plot windows. True when a job ran.
bool PrintYoudenPlots(HWND owner, int32_t caseId);

// The Youden plot windows among the frame's document windows, in their
// order, and their number.
std::vector<HWND> FindYoudenPlotWindows();
int32_t CountYoudenPlotWindows();
// The record of a Youden plot window; none for any other window.
YoudenPlotRecord* GetYoudenPlotRecord(GraphWindowState* state);
int32_t GetYoudenPlotPageCount(const YoudenPlotRecord& record);
// n <= 0: plot -n becomes current, true. n > 0: the plot of case n becomes
// current, true; false, with position 0, when no plot has that case.
bool SelectYoudenPlotPage(YoudenPlotRecord& record, int32_t n);

// One plot to print: its window and position.
struct YoudenPlotPage {
    HWND window;
    int32_t position;
};
// Every plot of the Youden plot windows by case id, the windows in their
// order; a case without plots has no entry.
std::map<int32_t, std::vector<YoudenPlotPage>> BuildYoudenPlotMap();

INT_PTR CALLBACK PrintYoudenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's remembered choice and case position (0-based), for the
// tests; reset at start-up.
int32_t RememberedYoudenChoice();
int32_t RememberedYoudenCase();
void InitGraphPrintModule();
