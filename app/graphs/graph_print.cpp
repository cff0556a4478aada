/*
 * Drives print jobs for graph windows and the dialog that chooses among the Youden plots. A job
 * passes through BeginGraphPrint, which gets the device context and the target rectangle, then
 * RenderPrinted once for each page, then EndJob. Pages are picked by writing currentPosition in
 * the window's own record, which the screen also draws from, so ResetYoudenSelection has to follow
 * the drawing. Calls to the frame go through a table of services whose entries may be empty, and
 * each is tested before use. The dialog leaves its answer in two file-level variables that
 * PrintYoudenPlotsCommand reads once it has closed.
 */
#include "app/graphs/graph_print.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/document_windows.h"
#include "app/graphs/graph_render.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"

namespace {

constexpr uint32_t kTemplateCapacity = 264;

constinit ServiceRecord<GraphPrintServices> g_servicesRecord{};
constinit const GraphPrintServices& g_services = g_servicesRecord.Get();

// A YoudenPrintChoice value, 1 to 4. It outlives the dialog, both to carry the answer to
// PrintYoudenPlotsCommand and to preselect the same button next time.
int32_t g_choice = kYoudenPrintShown;
// Zero-based index in the case list, -1 while none was chosen; the case id is this plus 1.
int32_t g_casePosition = -1;

// What the dialog shows of the window it was opened for and of the others.
struct YoudenDialogFacts {
    int32_t windowPlots;
    int32_t windows;
    // Counts only plots with a positive case id, as collected by BuildYoudenPlotMap, whereas
    // windowPlots is the record's plotCount; the two can differ even with a single window.
    int32_t allPlots;
    int32_t rows;
};

HWND FrameWindow()
{
    const GraphWindowServices& window = GetGraphWindowServices();
    return window.FrameWindow ? window.FrameWindow() : nullptr;
}

bool Cancelled() { return g_services.PrintJobCancelled && g_services.PrintJobCancelled(); }

// Without the service this is false, so a job stops after its first page.
bool NextPage(HDC dc) { return g_services.NextPrintPage && g_services.NextPrintPage(dc); }

// With no EndPrintJob entry the device context is deleted here. Callers must not use dc after this
// call.
void EndJob(HDC dc)
{
    if (g_services.EndPrintJob) g_services.EndPrintJob(dc);
    else DeleteDC(dc);
}

// The window draws its normal display again; what the screen may have
// cached of a single plot while it printed goes.
void ResetYoudenSelection(HWND window, GraphWindowState* state)
{
    // Windows of other graph types have no record and are left alone, so PrintGraph can call this
    // for any window.
    YoudenPlotRecord* record = GetYoudenPlotRecord(state);
    if (!record) return;
    record->currentPosition = 0;
    DiscardGraphCache(state);
    InvalidateRect(window, nullptr, FALSE);
}

// The graph drawn for the printer into the rectangle of the page.
void RenderPrinted(HDC dc, HWND window, GraphWindowState* state, bool colour, const RECT& place)
{
    // Moves the origin so that drawing from (0, 0) lands at the rectangle's corner. For a place of
    // {100, 50, 900, 650} the origin becomes (100, 50) and the graph is asked for at 800 by 600.
    // It is put back to (0, 0) afterwards so the offset does not carry over to later drawing on
    // this device context.
    SetViewportOrgEx(dc, place.left, place.top, nullptr);
    RenderRequest request =
        WholeGraphRequest(window, dc, kOutputPrinter, place.right - place.left, place.bottom - place.top, colour);
    request.originX = place.left;
    request.originY = place.top;
    int32_t hit = 0;
    RenderGraph(request, state, hit);
    SetViewportOrgEx(dc, 0, 0, nullptr);
}

// One job's pages of Youden plots: how many were printed, where, and
// whether the job still runs.
struct YoudenJob {
    HDC dc;
    RECT place;
    bool colour;
    int32_t pages;
    // Stays set once a page could not be started, so PrintCasePages returns at once for the
    // remaining cases of the same job.
    bool failed;
};

// The case's plots, each on a page of the job.
void PrintCasePages(YoudenJob& job, const std::vector<YoudenPlotPage>& plots)
{
    for (const YoudenPlotPage& plot : plots) {
        if (job.failed || Cancelled()) return;
        GraphWindowState* state = GetGraphWindowState(plot.window);
        YoudenPlotRecord* record = GetYoudenPlotRecord(state);
        // The window may have closed since the map was made. This test comes before NextPage so
        // that a vanished plot does not leave an empty page.
        if (!record) continue;
        // A started job is already on its first page, so only later plots advance. The count runs
        // across cases: if case 4 printed two plots, the first plot of case 7 finds pages at 2 and
        // moves on to a third page.
        if (job.pages > 0 && !NextPage(job.dc)) {
            job.failed = true;
            return;
        }
        // The minus sign selects by position; a positive number would be looked up as a case id.
        SelectYoudenPlotPage(*record, -plot.position);
        RenderPrinted(job.dc, plot.window, state, job.colour, job.place);
        ResetYoudenSelection(plot.window, state);
        ++job.pages;
    }
}

// Ends the job; one that printed no page (its windows went while the
// dialog was open) is discarded, not printed blank.
void EndYoudenJob(YoudenJob& job)
{
    // The job must be marked cancelled before EndJob, because it is the ending that then discards
    // the document.
    if (job.pages == 0 && g_services.CancelPrintJob) g_services.CancelPrintJob();
    EndJob(job.dc);
}

bool BeginYoudenJob(HWND owner, YoudenJob& job, WideView documentName)
{
    // Clears pages and failed, since PrintEveryCase reuses one YoudenJob for all its jobs. A page
    // count left from the previous job would make the next one skip its first page.
    job = YoudenJob{};
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (!BeginGraphPrint(owner, job.dc, x, y, width, height, job.colour, documentName)) return false;
    job.place = RECT{x, y, x + width, y + height};
    return true;
}

void CaseLabel(int32_t caseId, WCHAR (&label)[kNameCapacity])
{
    // Keeps the label a valid empty string should GetCaseLabel write nothing.
    label[0] = 0;
    GetCaseLabel(caseId, WideSpan(label));
}

bool PrinterIsPdf()
{
    WCHAR name[kPathCapacity + 1] = {};
    if (g_services.GetPrinterName) g_services.GetPrinterName(WideSpan(name));
    return FindTextNoCase(WideView(name), WideView(u"PDF")) >= 0;
}

bool PrintOneCase(HWND owner, int32_t caseId, const std::map<int32_t, std::vector<YoudenPlotPage>>& plots)
{
    const auto found = plots.find(caseId);
    // A case without plots has nothing to print: no job is started.
    if (found == plots.end()) return false;
    WCHAR label[kNameCapacity];
    CaseLabel(caseId, label);
    YoudenJob job{};
    if (!BeginYoudenJob(owner, job, WideView(label))) return false;
    PrintCasePages(job, found->second);
    EndYoudenJob(job);
    return true;
}

bool PrintEveryCase(HWND owner, const std::map<int32_t, std::vector<YoudenPlotPage>>& plots)
{
    // Returns before any print dialog is shown when no window has a plot with a case.
    if (plots.empty()) return false;
    const bool separate = g_services.GetSeparateCaseJobs && g_services.GetSeparateCaseJobs();
    YoudenJob job{};
    if (!separate) {
        if (!BeginYoudenJob(owner, job, WideView(u""))) return false;
        for (const auto& [caseId, pages] : plots) PrintCasePages(job, pages);
        EndYoudenJob(job);
        return true;
    }
    int32_t jobs = 0;
    // The map is ordered by case id, so the jobs come in ascending worksheet rows. Each one runs
    // the print dialog again, which may change the printer; that is why PrinterIsPdf is asked anew
    // before each pause.
    for (const auto& [caseId, pages] : plots) {
        // A PDF printer needs a moment between two files it makes.
        if (jobs > 0 && PrinterIsPdf() && g_services.Pause) g_services.Pause(kPdfJobPauseMs);
        WCHAR label[kNameCapacity];
        CaseLabel(caseId, label);
        // A cancelled dialog ends the whole printing.
        if (!BeginYoudenJob(owner, job, WideView(label))) break;
        PrintCasePages(job, pages);
        EndYoudenJob(job);
        ++jobs;
    }
    return jobs > 0;
}

// Gives the YoudenPrintChoice of the checked button by its distance from the first one: first id
// plus 2 gives 3, every case. The four ids must therefore be consecutive and in the order of the
// enum. With none checked it falls back to the plot shown.
int32_t ChosenRadio(HWND dialog)
{
    for (int32_t id = IDC_YOUDEN_PRINT_DISPLAYED; id <= IDC_YOUDEN_PRINT_ONE_CASE; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id - IDC_YOUDEN_PRINT_DISPLAYED + 1;
    return kYoudenPrintShown;
}

// The separate-jobs box and the case list are usable only with the choice they belong to, so this
// has to run after every change of the radio buttons.
void EnableYoudenChoices(HWND dialog)
{
    const int32_t choice = ChosenRadio(dialog);
    EnableWindow(GetDlgItem(dialog, IDC_YOUDEN_PRINT_SEPARATE_JOBS), choice == kYoudenPrintEveryCase);
    EnableWindow(GetDlgItem(dialog, IDC_YOUDEN_PRINT_CASE), choice == kYoudenPrintOneCase);
}

// The item's text from the template with its "%i" filled.
void FillCount(HWND dialog, int32_t id, int32_t count)
{
    WCHAR format[kTemplateCapacity] = {};
    WCHAR text[kTemplateCapacity] = {};
    // The item's own text serves as the format and is then overwritten, so this works once per
    // dialog; a second call would find no placeholder left.
    GetDlgItemTextW(dialog, id, format, kTemplateCapacity);
    FormatWithInt(WideSpan(text), WideView(format), count);
    SetDlgItemTextW(dialog, id, text);
}

void InitYoudenDialog(HWND dialog, const YoudenDialogFacts& facts)
{
    FillCount(dialog, IDC_YOUDEN_PRINT_WINDOW, facts.windowPlots);
    FillCount(dialog, IDC_YOUDEN_PRINT_EVERY_CASE, facts.allPlots);
    FillCount(dialog, IDC_YOUDEN_PRINT_ONE_CASE, facts.windows);
    // With one window or none the every-case choice is disabled, and a remembered choice of it is
    // replaced, since a disabled button must not start out checked. The replacement remains even
    // if the dialog is then cancelled.
    if (facts.windows <= 1) {
        EnableWindow(GetDlgItem(dialog, IDC_YOUDEN_PRINT_EVERY_CASE), FALSE);
        if (g_choice == kYoudenPrintEveryCase) g_choice = kYoudenPrintShown;
    }
    if (g_choice < kYoudenPrintShown || g_choice > kYoudenPrintOneCase) g_choice = kYoudenPrintShown;
    CheckRadioButton(dialog, IDC_YOUDEN_PRINT_DISPLAYED, IDC_YOUDEN_PRINT_ONE_CASE,
                     IDC_YOUDEN_PRINT_DISPLAYED + g_choice - 1);
    const bool separate = g_services.GetSeparateCaseJobs && g_services.GetSeparateCaseJobs();
    CheckDlgButton(dialog, IDC_YOUDEN_PRINT_SEPARATE_JOBS, separate ? BST_CHECKED : BST_UNCHECKED);
    HWND combo = GetDlgItem(dialog, IDC_YOUDEN_PRINT_CASE);
    // Rows are added from 1 upwards, so index 0 is row 1. The conversion from list position to
    // case id relies on the list keeping this order.
    for (int32_t row = 1; row <= facts.rows; ++row) {
        WCHAR label[kNameCapacity];
        CaseLabel(row, label);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
    // A position remembered from a longer worksheet selects nothing, and OK then asks for a case.
    if (g_casePosition >= 0 && g_casePosition < facts.rows) SendMessageW(combo, CB_SETCURSEL, g_casePosition, 0);
    EnableYoudenChoices(dialog);
}

// OK: true when the dialog may end.
bool AcceptYoudenDialog(HWND dialog)
{
    const int32_t choice = ChosenRadio(dialog);
    // The separate-jobs setting is stored only with the every-case choice; with another choice the
    // box is disabled and its state is ignored.
    if (choice == kYoudenPrintEveryCase && g_services.SetSeparateCaseJobs)
        g_services.SetSeparateCaseJobs(IsDlgButtonChecked(dialog, IDC_YOUDEN_PRINT_SEPARATE_JOBS) == BST_CHECKED);
    if (choice == kYoudenPrintOneCase) {
        const LRESULT selected = SendDlgItemMessageW(dialog, IDC_YOUDEN_PRINT_CASE, CB_GETCURSEL, 0, 0);
        // Nothing is selected: the user is alerted and the dialog stays open, with the remembered
        // choice and case unchanged.
        if (selected == CB_ERR) {
            AlertDialogItem(dialog, IDC_YOUDEN_PRINT_CASE, IDS_YOUDEN_PRINT_NO_CASE, IDC_YOUDEN_PRINT_CASE);
            return false;
        }
        g_casePosition = static_cast<int32_t>(selected);
    }
    g_choice = choice;
    return true;
}

} // namespace

void SetGraphPrintServices(const GraphPrintServices& services) { g_servicesRecord.Set(services); }
bool IsGraphPrintServicesFilled() { return g_servicesRecord.IsFilled(); }

void InitGraphPrintModule()
{
    g_choice = kYoudenPrintShown;
    g_casePosition = -1;
}

int32_t RememberedYoudenChoice() { return g_choice; }
int32_t RememberedYoudenCase() { return g_casePosition; }

// Scales position and size separately, so the right edge is x plus the truncated width and not the
// scaled right edge. With left 5, right 10, a page of 30 and 100 printable pixels, x is 500 / 30 =
// 16 and the width is also 16, giving a right edge of 32, where scaling 10 directly would give 33.
// The page sizes are divisors and must not be 0.
RECT MapPrintRectangle(const RECT& graph, int32_t pageWidth, int32_t pageHeight, int32_t printableWidth,
                       int32_t printableHeight)
{
    auto scale = [](int64_t v, int64_t size, int64_t page) {
        // The product is formed in 64 bits because two 32-bit values can overflow when multiplied;
        // the quotient is clamped before it is narrowed.
        return static_cast<int32_t>(std::clamp<int64_t>(v * size / page, INT32_MIN, INT32_MAX));
    };
    const int32_t x = scale(graph.left, printableWidth, pageWidth);
    const int32_t y = scale(graph.top, printableHeight, pageHeight);
    const int32_t width = scale(static_cast<int64_t>(graph.right) - graph.left, printableWidth, pageWidth);
    const int32_t height = scale(static_cast<int64_t>(graph.bottom) - graph.top, printableHeight, pageHeight);
    return RECT{x, y, x + width, y + height};
}

bool BeginGraphPrint(HWND owner, HDC& dc, int32_t& x, int32_t& y, int32_t& width, int32_t& height, bool& colour,
                     WideView documentName)
{
    dc = nullptr;
    colour = true;
    int32_t pageWidth = 0, pageHeight = 0;
    RECT graph{};
    if (!g_services.RunGraphPrintDialog ||
        !g_services.RunGraphPrintDialog(owner, true, documentName, colour, pageWidth, pageHeight, graph, dc))
        return false;
    // A dialog that could build no page gives no rectangle to print into.
    if (dc && (pageWidth <= 0 || pageHeight <= 0 || graph.right <= graph.left || graph.bottom <= graph.top)) {
        DeleteDC(dc);
        ShowErrorMessage(FrameWindow(), kGraphNotSavedOrPrintedMessage);
        return false;
    }
    if (!g_services.StartPrintJob || !g_services.StartPrintJob(dc)) {
        if (dc && !g_services.StartPrintJob) DeleteDC(dc);
        return false;
    }
    // HORZRES and VERTRES are the printable area in pixels, so the dialog's own unit cancels out
    // in the scaling.
    const RECT place =
        MapPrintRectangle(graph, pageWidth, pageHeight, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    x = place.left;
    y = place.top;
    width = place.right - place.left;
    height = place.bottom - place.top;
    return true;
}

bool PrintGraph(HWND window, GraphWindowState* state, bool allPages)
{
    if (!state || !state->graph) return false;
    HDC dc = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool colour = true;
    if (!BeginGraphPrint(window, dc, x, y, width, height, colour, WideView(u""))) {
        ResetYoudenSelection(window, state);
        return false;
    }
    // Without allPages the record is not touched, and the single page shows whatever plot the
    // window has current.
    YoudenPlotRecord* youden = allPages ? GetYoudenPlotRecord(state) : nullptr;
    // At least one page is printed, even when the record counts no plots.
    const int32_t pages = youden ? std::max(1, GetYoudenPlotPageCount(*youden)) : 1;
    const RECT place{x, y, x + width, y + height};
    // Cancelling is checked before each page, the first included; the job is still ended and the
    // selection reset below.
    for (int32_t page = 1; page <= pages && !Cancelled(); ++page) {
        if (youden) SelectYoudenPlotPage(*youden, -page);
        if (page > 1 && !NextPage(dc)) break;
        RenderPrinted(dc, window, state, colour, place);
    }
    EndJob(dc);
    ResetYoudenSelection(window, state);
    return true;
}

std::vector<HWND> FindYoudenPlotWindows()
{
    std::vector<HWND> windows;
    const GraphWindowServices& services = GetGraphWindowServices();
    HWND client = services.MdiClient ? services.MdiClient() : GetDocumentMdiClient();
    if (!client) return windows;
    // GetWindow walks the children in Z order from the top, so the order of a case's pages follows
    // how the windows are stacked when the list is made.
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int32_t type = 0;
        // The window returns its kind and writes its graph type through lParam; type is read only
        // after the kind has matched.
        if (SendMessageW(child, kWindowKindMessage, 0, reinterpret_cast<LPARAM>(&type)) == kGraphWindowKind &&
            type == kYoudenPlotGraphType)
            windows.push_back(child);
    }
    return windows;
}

int32_t CountYoudenPlotWindows() { return static_cast<int32_t>(FindYoudenPlotWindows().size()); }

YoudenPlotRecord* GetYoudenPlotRecord(GraphWindowState* state)
{
    // The type test is what makes the cast below valid, as parameters is read as a Youden record
    // only for this graph type. The result can still be null when the window has no parameters.
    if (!state || state->graphType != kYoudenPlotGraphType) return nullptr;
    return static_cast<YoudenPlotRecord*>(state->parameters);
}

int32_t GetYoudenPlotPageCount(const YoudenPlotRecord& record) { return std::max(0, record.plotCount); }

bool SelectYoudenPlotPage(YoudenPlotRecord& record, int32_t n)
{
    if (n <= 0) {
        // INT32_MIN has no positive counterpart, so negating it would overflow; it becomes
        // INT32_MAX instead. The position is not checked against plotCount.
        record.currentPosition = n == INT32_MIN ? INT32_MAX : -n;
        return true;
    }
    // The first plot with the case wins; a missing case list ends the search at once and counts as
    // not found.
    for (int32_t p = 1; p <= GetYoudenPlotPageCount(record) && record.caseIds; ++p) {
        if (record.caseIds[p - 1] == n) {
            record.currentPosition = p;
            return true;
        }
    }
    record.currentPosition = 0;
    return false;
}

// Stores window handles and positions, not record pointers, because windows can close while a
// print dialog is open; PrintCasePages looks the record up again.
std::map<int32_t, std::vector<YoudenPlotPage>> BuildYoudenPlotMap()
{
    std::map<int32_t, std::vector<YoudenPlotPage>> plots;
    for (HWND window : FindYoudenPlotWindows()) {
        const YoudenPlotRecord* record = GetYoudenPlotRecord(GetGraphWindowState(window));
        if (!record || !record->caseIds) continue;
        for (int32_t p = 1; p <= GetYoudenPlotPageCount(*record); ++p) {
            const int32_t caseId = record->caseIds[p - 1];
            // Ids of 0 or less are no worksheet rows and are left out. A case that occurs in
            // several plots gets one entry for each, in the order found.
            if (caseId > 0) plots[caseId].push_back(YoudenPlotPage{window, p});
        }
    }
    return plots;
}

bool PrintYoudenPlots(HWND owner, int32_t caseId)
{
    // Built afresh after the choice dialog has closed, so the plots printed can differ from those
    // counted in it.
    const std::map<int32_t, std::vector<YoudenPlotPage>> plots = BuildYoudenPlotMap();
    return caseId > 0 ? PrintOneCase(owner, caseId, plots) : PrintEveryCase(owner, plots);
}

bool PrintYoudenPlotsCommand(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph) return false;
    // Has to come before LastUsedRow is read, which sets the length of the case list.
    UpdateUsedExtent();
    YoudenDialogFacts facts{};
    const YoudenPlotRecord* own = GetYoudenPlotRecord(state);
    facts.windowPlots = own ? GetYoudenPlotPageCount(*own) : 0;
    facts.windows = CountYoudenPlotWindows();
    for (const auto& [caseId, pages] : BuildYoudenPlotMap()) facts.allPlots += static_cast<int32_t>(pages.size());
    facts.rows = std::max(0, LastUsedRow);
    const DialogShellServices& shell = GetDialogShellServices();
    // The current help topic is put back after the dialog, whichever way it ended.
    const int32_t earlierHelp = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(kYoudenPrintHelpTopic);
    const int32_t answer = RunDialog(FrameWindow(), PrintYoudenDialogProc, IDD_PRINT_YOUDEN_PLOTS, 0,
                                     reinterpret_cast<LPARAM>(&facts));
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(earlierHelp);
    // Only an accepted OK ends the dialog with 1, and g_choice has been updated by then.
    if (answer != 1) return false;
    switch (g_choice) {
    case kYoudenPrintWindow: return PrintGraph(window, state, true);
    case kYoudenPrintEveryCase: return PrintYoudenPlots(window, 0);
    // List position 0 is row 1. The sum is at least 1 because OK requires a selection, so it
    // cannot be taken for the 0 that means every case.
    case kYoudenPrintOneCase: return PrintYoudenPlots(window, g_casePosition + 1);
    default: return PrintGraph(window, state, false);
    }
}

INT_PTR CALLBACK PrintYoudenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // Messages the shared dialog code handles end here with its result and never reach the switch.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kYoudenPrintDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        if (lParam) InitYoudenDialog(dialog, *reinterpret_cast<const YoudenDialogFacts*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_YOUDEN_PRINT_DISPLAYED:
        case IDC_YOUDEN_PRINT_WINDOW:
        case IDC_YOUDEN_PRINT_EVERY_CASE:
        case IDC_YOUDEN_PRINT_ONE_CASE:
            CheckRadioButton(dialog, IDC_YOUDEN_PRINT_DISPLAYED, IDC_YOUDEN_PRINT_ONE_CASE, LOWORD(wParam));
            EnableYoudenChoices(dialog);
            return TRUE;
        case IDOK:
            // A refused OK leaves the dialog open so that the user can pick a case.
            if (AcceptYoudenDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: {
            const DialogShellServices& shell = GetDialogShellServices();
            if (shell.ShowHelpTopic) shell.ShowHelpTopic(kYoudenPrintHelpTopic);
            return TRUE;
        }
        default: return FALSE;
        }
    default: return FALSE;
    }
}
