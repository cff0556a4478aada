// The results window: one finished report page in its own document window
// (an MDI child of the main window, or a small tool window inside a graph
// window for a graph's information page), shown in the embedded browser of
// the support library's web host.
//
// The window takes the page pair over from the page writer when it is made
// and deletes both files, and the report's extra files, when it closes;
// every report gets a new window. The browser's command links reach the
// link dispatcher; the main window forwards its menu commands (print, page
// setup, save as HTML or for Word, the report font, re-run, navigator,
// capture) and asks which edit commands are possible. The report font is
// the page's: every change rewrites the window's style sheet and reloads
// the page, and is kept as the results font of the options, so that later
// reports take it.
//
// A dialog report view (dialog_report_view) is the same state without a
// window of its own; SaveResultsPage, ShowResultsContextMenu and the print
// texts serve both.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/page_setup.h"
#include "app/framework/report_writer.h"
#include "platform/types.h"

struct WebControlHost;

constexpr uint32_t kResultsPathCapacity = kPathCapacity + 1;

struct ResultsWindowState
{
    ReportState* Report;   // owned
    WebControlHost* Host;  // nil: no browser (every browser action does nothing)
    HWND Window;           // the window, or a dialog view's host window
    int32_t Kind;          // always kResultsWindowKind
    int32_t TitleId;       // dialog views only
    uint32_t LinkStart;
    uint32_t LinkEnd;
    uint32_t FooterStart;
    uint32_t FooterEnd;
    WCHAR PagePath[kResultsPathCapacity];
    WCHAR StylePath[kResultsPathCapacity];
    // The link-values file, the link-context file and a further report
    // file; empty = none. Deleted with the window.
    WCHAR ExtraFile[3][kResultsPathCapacity];
    bool TableRules;
};

// The messages of the window (the host's command link is WM_APP + 1).
constexpr UINT kResultsCommandMessage = WM_APP + 2;        // wParam: command id
constexpr UINT kResultsDataReplacedMessage = WM_APP + 3;
constexpr UINT kResultsChildActivatedMessage = WM_APP + 5;  // to the main window
constexpr UINT kResultsHelpMessage = WM_APP + 19;
constexpr UINT kResultsKindMessage = WM_APP + 20;
constexpr UINT kResultsSelectAllMessage = WM_APP + 25;
constexpr UINT kResultsFormatMessage = WM_APP + 30;  // wParam command, lParam value
constexpr UINT kResultsCanCutMessage = WM_APP + 32;
constexpr UINT kResultsCanCopyMessage = WM_APP + 33;
constexpr UINT kResultsCanPasteMessage = WM_APP + 34;
constexpr UINT kResultsCanUndoMessage = WM_APP + 35;
constexpr UINT kResultsCanSelectAllMessage = WM_APP + 36;
constexpr UINT kResultsHasAnalysisMessage = WM_APP + 41;
constexpr UINT kResultsClosedMessage = WM_APP + 48;  // to the parent
constexpr UINT kResultsCanDeleteMessage = WM_APP + 83;

// The commands the main window forwards (kResultsCommandMessage).
constexpr uint32_t kResultsSaveAsCommand = 1798;
constexpr uint32_t kResultsPageSetupCommand = 1800;
constexpr uint32_t kResultsPrintCommand = 1801;
constexpr uint32_t kResultsToNavigatorCommand = 1904;
constexpr uint32_t kResultsCaptureCommand = 1924;
constexpr uint32_t kResultsFontCommand = 1941;
constexpr uint32_t kResultsFontLargerCommand = 1942;
constexpr uint32_t kResultsFontSmallerCommand = 1943;
constexpr uint32_t kResultsRerunCommand = 1993;
constexpr uint32_t kResultsShowFontCommand = 2000;
constexpr uint32_t kResultsSaveToWordCommand = 2046;
// The format toolbar's commands (kResultsFormatMessage).
constexpr uint32_t kResultsBoldCommand = 1950;
constexpr uint32_t kResultsItalicCommand = 1951;
constexpr uint32_t kResultsUnderlineCommand = 1952;
constexpr uint32_t kResultsFaceCommand = 1960;
constexpr uint32_t kResultsSizeCommand = 1961;

// The file kinds of a save: the save dialog's filter indices.
constexpr uint32_t kSaveAsWordPage = 1;
constexpr uint32_t kSaveAsWordDocument = 2;
constexpr uint32_t kSaveAsWebPage = 3;

// What the window needs of the frame above it. Filled at start-up by the
// program's wiring; an entry left empty does nothing and answers false,
// none or 0 (a dialog answered that way is a cancelled one).
struct ResultsWindowServices
{
    uint32_t (*AddRtlReadingStyle)(uint32_t extendedStyle);
    void (*StoreResultsFont)(const LOGFONTW& font);
    void (*ShowHelpTopic)(int32_t topic);
    // The main window's shared pop-up of the window kind at the screen
    // point; grey greys the re-run item.
    void (*TrackSharedPopupMenu)(HWND window, int32_t kind, LPARAM position, bool grey);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam, int32_t kind);
    // The file dialog of kind 11 with its filter index (1..3).
    bool (*RunSaveDialog)(HWND owner, WideSpan fileName, uint32_t& filterIndex);
    // The save-to-Word dialog; on OK its document path and three choices
    // are read through WordExportChoices.
    bool (*RunSaveToWordDialog)(HWND owner);
    void (*WordExportChoices)(WideSpan target, bool& append, bool& dateStamp, bool& portrait);
    PageSetup* (*ResultsPageSetup)();
    bool (*RunPageSetupDialog)(PageSetup& setup);
    bool (*ChooseFontDialog)(int32_t fontKind, LOGFONTW& font, COLORREF& colour);
    void (*UpdateFormatToolbar)(uint32_t mask, WideView face, int32_t size, bool bold, bool italic,
                                bool underline);
    void (*CaptureWindowToFile)(HWND window);
    void (*RerunAnalysisAsNew)(const SavedAnalysis& analysis);
    // Makes or extends the Word document from the saved page in the
    // temporary file; false when nothing was written.
    bool (*ExportPageToWordDocument)(HWND owner, bool append, bool dateStamp, bool flag, WideSpan target,
                                     WideView pageFile, bool portrait);
    // Copies the remembered orientation of the save-to-Word dialog into
    // the Word export's.
    void (*SyncWordExportOrientation)();
};
void SetResultsWindowServices(const ResultsWindowServices& services);
bool IsResultsWindowServicesFilled();

bool RegisterResultsWindowClass();
// parent nil: an MDI child of the main window's MDI client; else a tool
// window inside parent. Takes the state over (the reference is cleared)
// and the non-empty paths of files (emptied), also when it fails; nil on
// failure, after error message 4 where a part of the window failed.
HWND CreateResultsWindow(HWND parent, ReportState*& report, int32_t widthFigure, ReportFiles& files,
                         bool smallIcon, bool tableRules);
LRESULT CALLBACK ResultsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ResultsWindowState* GetResultsWindowState(HWND window);

// The width of a window for the page's designed width in pixels at an
// average character width of 6 (the placement's width when the figure is 0
// or less).
int32_t ResultsWindowWidth(int32_t placedWidth, int32_t averageCharWidth, int32_t widthFigure);

// Saves the page (state taken from window when nil) as a Word page, a Web
// page or into a Word document; nothing for no state or a cancelled dialog.
// A file written is written beside the target and put in place only when
// complete, so a failed save leaves the old file; error 22 then.
void SaveResultsPage(HWND owner, HWND window, ResultsWindowState* state, bool toWord);
// The filter index the next save dialog opens with.
uint32_t RememberedSaveFilter();
void PrintResultsWindow(HWND window);
// A dialog view's print: the same header, no footer; focus gets the focus
// back.
void PrintResultsView(HWND focus, ResultsWindowState* state);
// The header of a printed report page.
void FormatResultsPrintHeader(WideSpan destination);
// x == -1: the keyboard's request, at one third of the client size.
void ShowResultsContextMenu(HWND window, int32_t x, int32_t y);
// Where the menu opens, in screen coordinates.
POINT ResultsContextMenuPoint(HWND window, int32_t x, int32_t y);
void StepResultsFontSize(HWND window, int32_t step);
void ZoomResultsWindow(HWND window, int32_t step);
void ChooseResultsFont(HWND window);
void ApplyResultsFormatCommand(HWND window, ResultsWindowState* state, uint32_t command, LPARAM value);
void ShowResultsFontOnToolbar(HWND window, ResultsWindowState* state);
// Rewrites the window's style sheet with the report font and reloads the
// page.
void RefreshResultsStyle(ResultsWindowState* state);
void SyncWordExportOrientation();
// Start-up: the page files' state, the icon; the exit routine deletes the
// page being written.
void InitResultsWindow();
// Lends CreateResultsWindow to the report writer.
void LendResultsWindowToReportWriter();
