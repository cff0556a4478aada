/*
 * Turns the best pairing held in a MatchingState into an HTML report, a worksheet column of
 * partners and a data file with each pair side by side. The results page binds the state and
 * settings in file-level pointers, builds the report when it is initialised, and starts the other
 * two outputs from its buttons. Both outputs walk the accepted positions from 1 and turn a
 * position into a worksheet row through the shared work row numbers, so those must still be the
 * ones the matching run left. Report and file calls go through two records of function pointers
 * that have to be set beforehand.
 */
#include "app/worksheet/matching_outputs.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/path_names.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/probability/probability.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/matching_dialog.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"
#include "support/dialog_helpers.h"

#include <cmath>
#include <string_view>

namespace {

// The references are bound at compile time to the storage inside the records, so code here reads
// through them whatever writer was set last, and an entry not yet set reads as null.
constinit ServiceRecord<MatchingReportWriter> gReportRecord;
constinit const MatchingReportWriter& gReport = gReportRecord.Get();
constinit ServiceRecord<MatchedFileWriter> gFileRecord;
constinit const MatchedFileWriter& gFile = gFileRecord.Get();

constexpr int32_t kReportDigits = 4;
constexpr double kSignificanceLevel = 0.05;
// Passed as the decimals of a computed value, in contrast to the 0 used for row numbers, which are
// whole.
constexpr int32_t kAutomaticDecimals = -1;
// The error of data that would pass the worksheet's last column.

// The state of the open results page and of the match column dialog.
MatchingState* PageState = nullptr;
// Needed beside the state because the criteria's names and the case identification live in the
// settings.
const MatchingSettings* PageSettings = nullptr;

void Put(std::u16string_view html)
{
    gReport.Html(WideView(html));
}

void CountRow(uint32_t labelId, int32_t count)
{
    Put(u"<tr><th class='thtl'>");
    gReport.Label(labelId);
    Put(u"</th><td class='r'>");
    gReport.Integer(count);
    Put(u"</td></tr>");
}

// Each call after the first closes the cell before it, so the caller must end the last heading
// cell and the row itself.
void HeaderCell(uint32_t labelId, bool first)
{
    Put(first ? u"<tr><th class='thtl'>" : u"</th><th class='thtr'>");
    gReport.Label(labelId);
}

// Every exit fills the same five columns as the heading row: variable, mean, deviation, interval
// and P. With one pair three cells stay blank, and with a deviation of 0 the last two do, so the
// table keeps its shape.
void FiguresRow(WideView variable, const MatchingFigures& f)
{
    Put(u"<tr><th class='thtl'>");
    gReport.Text(variable);
    Put(u"</th>");
    Put(u"<td class='r'>");
    gReport.NumberNowrap(f.mean, kReportDigits);
    if (!f.hasDeviation) {
        Put(u"</td><td class='r'>&nbsp;</td><td class='r'>&nbsp;</td><td "
            u"class='r'>&nbsp;</td></tr>");
        return;
    }
    Put(u"</td><td class='r'>");
    gReport.NumberNowrap(f.deviation, kReportDigits);
    if (!f.hasTest) {
        Put(u"</td><td class='r'>&nbsp;</td><td class='r'>&nbsp;</td></tr>");
        return;
    }
    Put(u"</td><td class='r'>");
    gReport.ConfidenceInterval(f.low, f.high, kReportDigits);
    // The interval's cell is closed here because NumberCell is called between cells, unlike the
    // Nowrap calls, which write inside an open one.
    Put(u"</td>");
    gReport.NumberCell(f.p, kSignificanceLevel, kReportDigits);
    Put(u"</tr>");
}

// The partner's identification: a number with automatic decimals, else
// the evaluation's text (a text's value, or the error message).
void WritePartnerIdentification(int32_t column, int32_t row, int32_t partnerRow,
                                const uint8_t* code, uint16_t length)
{
    double number = 0.0;
    WCHAR text[kNameCapacity] = {};
    // The formula is evaluated at the partner's row but the outcome is stored at this row. The one
    // buffer serves both failure and text values, so the cell shows whichever the evaluation left
    // there.
    if (EvaluateNumber(partnerRow, length, code, kFormulaCodeCapacity, number,
                       WideSpan(text, kNameCapacity)))
        SetCellNumber(column, row, number, kAutomaticDecimals);
    else
        SetCellText(column, row, WideSpan(text, kNameCapacity));
}

// Writes the evaluated content of a worksheet cell, not its formula. Anything that isn't a number
// goes out as text. The excluded and formula flags are received only because the call demands
// them; they don't affect what is written.
void WriteCell(void* file, int32_t column, int32_t outRow, int32_t sheetColumn, int32_t sheetRow)
{
    bool excluded = false;
    bool fromFormula = false;
    double value = 0.0;
    WCHAR text[kCellTextCapacity] = {};
    const uint8_t type = EvaluateCell(true, true, sheetColumn, sheetRow, excluded, fromFormula,
                                      value, WideSpan(text, kCellTextCapacity));
    if (type == kResultNumber)
        gFile.NumberCell(file, column, outRow, value, kAutomaticDecimals);
    else
        gFile.LabelCell(file, column, outRow, WideView(text, kCellTextCapacity));
}

void InitMatchColumnDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    const bool emptyOnly = *DataToolSwitches().EmptyColumnsOnly != 0;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, emptyOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDataToolTargetRange(dialog, kToolTargetCombo, -1);
    // The list depends on the empty-only switch, and the heading field is shown for the chosen
    // target, so the combo must be filled before the heading is read.
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, emptyOnly);
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
}

INT_PTR CALLBACK MatchColumnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // The switch is stored before the message is routed, because routing may consume the click and
    // return early. It is a shared setting, so the choice is still there the next time the dialog
    // opens.
    if (message == WM_COMMAND && LOWORD(wParam) == kToolEmptyOnlyCheck &&
        HIWORD(wParam) == BN_CLICKED)
        *DataToolSwitches().EmptyColumnsOnly =
            IsDlgButtonChecked(dialog, kToolEmptyOnlyCheck) == BST_CHECKED;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitMatchColumnDialog(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A failed check leaves the dialog open for correction. Only an accepted one ends with
            // 1, the answer RunMatchColumnDialog takes as OK.
            if (PageState && AcceptMatchColumnDialog(dialog, *PageState)) EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void LayOutResultsPage(HWND page)
{
    if (PageState && PageState->reportView && gReport.Resize) gReport.Resize(PageState->reportView);
    (void)page;
}

void InitResultsPage(HWND page)
{
    ShowWindow(GetDlgItem(page, kSizeGripId), SW_HIDE);
    if (PageState) {
        PageState->page = page;
        // The report needs the settings for its variable names, so without them the page opens
        // with no report, though the state still records the page.
        if (PageSettings)
            WriteMatchingReport(*PageState, *PageSettings, GetDlgItem(page, IDC_MATCHING_REPORT));
        // With no pairs, both outputs would hold headings only, so their buttons are disabled.
        if (PageState->pairs == 0) {
            EnableDialogItem(page, IDC_MATCHING_MATCH_COLUMN, 0);
            EnableDialogItem(page, IDC_MATCHING_SAVE_FILE, 0);
        }
    }
}

} // namespace

void SetMatchingReportWriter(const MatchingReportWriter& writer)
{
    gReportRecord.Set(writer);
}
bool IsMatchingReportWriterFilled()
{
    return gReportRecord.IsFilled();
}
const MatchingReportWriter& MatchingReportWriterRecord()
{
    return gReport;
}
void SetMatchedFileWriter(const MatchedFileWriter& writer)
{
    gFileRecord.Set(writer);
}
bool IsMatchedFileWriterFilled()
{
    return gFileRecord.IsFilled();
}

MatchingFigures ComputeMatchingFigures(int32_t pairs, double sum, double squares)
{
    MatchingFigures f{};
    if (pairs < 1) return f;
    f.mean = sum / pairs;
    if (pairs < 2) return f;
    f.hasDeviation = true;
    // Rounding can leave the centred sum a hair below 0 for equal
    // differences; it is 0 then.
    const double centred = squares - sum * sum / pairs;
    f.deviation = centred > 0.0 ? CheckedSqrt(centred / (pairs - 1)) : 0.0;
    // This return must come before the divisions by the error below, which would be 0. The
    // deviation itself still counts as known, so the report prints it as 0.
    if (!(f.deviation > 0.0)) {
        f.deviation = 0.0;
        return f;
    }
    const double error = f.deviation / std::sqrt(static_cast<double>(pairs));
    const double t = TCriticalValue95(pairs - 1);
    f.low = f.mean - t * error;
    f.high = f.mean + t * error;
    TTwoSidedProbability(pairs - 1, f.mean / error, f.p);
    f.hasTest = true;
    return f;
}

void WriteMatchingReport(MatchingState& state, const MatchingSettings& settings, HWND placeholder)
{
    // Cleared first, so that every early return leaves no view; the resize, save and destroy
    // handlers test for that. Once Show has given a view, the writing entries are called
    // unchecked, so a record that sets Show must set those too.
    state.reportView = nullptr;
    if (!gReport.Show) return;
    if (gReport.Begin && !gReport.Begin()) return;
    state.reportView = gReport.Show(placeholder, IDS_MATCHING_REPORT_TITLE);
    if (!state.reportView) return;
    if (gReport.Init) gReport.Init();
    Put(u"<div style='padding-left: 8px'>");
    gReport.BeginTable(0);
    CountRow(IDS_MATCHING_ACCEPTED_ROWS, state.accepted);
    CountRow(IDS_MATCHING_CASES, state.cases);
    CountRow(IDS_MATCHING_CONTROLS, state.controls);
    CountRow(IDS_MATCHING_PAIRS, state.pairs);
    gReport.EndTable();
    if (state.pairs > 0) {
        Put(u"<h2>");
        gReport.Label(IDS_MATCHING_DIFFERENCES);
        Put(u"</h2>");
        gReport.BeginTable(0);
        HeaderCell(IDS_LABEL_VARIABLE, true);
        HeaderCell(IDS_MATCHING_MEAN_DIFFERENCE, false);
        HeaderCell(IDS_LABEL_SD, false);
        HeaderCell(IDS_LABEL_CI, false);
        HeaderCell(IDS_LABEL_P, false);
        Put(u"</th></tr>");
        // Index k ties a criterion's name to its two sums, so the criteria must stand in the same
        // order as during the run.
        for (int32_t k = 0; k < state.criteriaUsed; ++k)
            FiguresRow(
                WideView(settings.criteria[k].variable),
                ComputeMatchingFigures(state.pairs, state.differenceSum[k], state.squareSum[k]));
        gReport.EndTable();
    }
    Put(u"</div>");
    // The page is loaded only after the last closing tag has been written.
    gReport.Load(state.reportView);
}

void WriteMatchColumn(const MatchingState& state, const MatchingSettings& settings)
{
    const int32_t column = state.targetColumn;
    ClearColumn(true, column);
    // The state is const here while SetCellText takes a writable span, so the heading goes through
    // a local copy.
    WCHAR heading[kNameCapacity];
    CopyString(WideSpan(heading, kNameCapacity), WideView(state.targetHeading));
    SetCellText(column, 0, WideSpan(heading, kNameCapacity));
    const int32_t* rows = DataToolStatisticsRecord().GetWorkRowNumbers();
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    // An empty identification, or one that doesn't compile, falls back to the partner's row
    // number.
    const bool byIdentification = settings.caseIdentification[0] != 0 &&
                                  CompileFormula(0, -1, -1, WideView(settings.caseIdentification),
                                                 code, kFormulaCodeCapacity, length);
    // Positions count from 1 and a partner of 0 means unpaired, which leaves the cell cleared.
    // Partners are positions too, not rows: if rows[1] is 4, rows[3] is 9 and positions 1 and 3
    // are paired, row 4 receives 9 and row 9 receives 4. Without a partner array only the heading
    // is written.
    for (int32_t i = 1; i <= state.accepted && state.bestPartners; ++i) {
        const int32_t p = state.bestPartners[i];
        if (p == 0) continue;
        if (byIdentification)
            WritePartnerIdentification(column, rows[i], rows[p], code, length);
        else
            SetCellNumber(column, rows[i], rows[p], 0);
    }
    DocumentHooks().SetDocumentModified(true);
    RefreshDataWindow();
}

bool AcceptMatchColumnDialog(HWND dialog, MatchingState& state)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, kToolTargetCombo, text, kNameCapacity);
    const int32_t column = TargetColumnOfText(WideView(text));
    if (column < 0) {
        AlertDialogItem(dialog, kToolTargetCombo, kToolAlertNoTarget, kToolTargetCombo);
        return false;
    }
    // The column is stored before the heading is checked, so a refusal can leave the state
    // changed; the target is meant to be used only after a true result.
    state.targetColumn = column;
    GetDlgItemTextW(dialog, kToolHeaderEdit, state.targetHeading, kNameCapacity);
    if (state.targetHeading[0] == 0) {
        AlertDialogItem(dialog, kToolHeaderEdit, IDS_MATCHING_NO_HEADING, kToolHeaderEdit);
        return false;
    }
    return true;
}

bool RunMatchColumnDialog(HWND owner, MatchingState& state)
{
    // The dialog procedure finds its state through PageState. The former pointer is put back
    // afterwards, so the results page beneath keeps its binding.
    MatchingState* kept = PageState;
    PageState = &state;
    // The dialog keeps the matching tool's help topic, which describes it.
    const int32_t answer = RunDialog(owner, MatchColumnDialogProc, IDD_MATCH_COLUMN, 0, 0);
    PageState = kept;
    return answer == 1;
}

void MatchedFileName(WideView documentPath, WideSpan name)
{
    // The name is emptied first because the suffix is appended to whatever it holds. A document
    // file part of "study" gives "study_matched.qv1"; without a path only the suffix remains.
    name.terminate(0);
    if (documentPath.length() != 0) GetFileNameFromPath(documentPath, true, name);
    AppendString(name, u"_matched.qv1");
}

bool SaveMatchedDataFile(HWND owner, const MatchingState& state)
{
    const MatchingHosts& hosts = MatchingHostsRecord();
    // One buffer carries the offered name into the save dialog and the chosen path out of it. With
    // no dialog set or a cancel, the return comes before any file is created.
    WCHAR path[kPathCapacity] = {};
    MatchedFileName(hosts.DocumentFileName ? hosts.DocumentFileName() : WideView(),
                    WideSpan(path, kPathCapacity));
    if (!hosts.AskMatchedFilePath ||
        !hosts.AskMatchedFilePath(owner, WideSpan(path, kPathCapacity)))
        return false;
    return WriteMatchedDataFile(owner, state, WideView(path, kPathCapacity));
}

bool WriteMatchedDataFile(HWND owner, const MatchingState& state, WideView path)
{
    // The extent must be brought up to date before LastUsedColumn is read, since it fixes the
    // file's whole layout. An empty sheet counts as having column 0. The offset leaves one blank
    // column between the halves: with last = 2 it is 4, so cases take columns 0 to 2 and controls
    // 4 to 6.
    UpdateUsedExtent();
    const int32_t last = LastUsedColumn < 0 ? 0 : LastUsedColumn;
    const int32_t offset = last + 2;
    // The controls' half ends at column last + offset, which must stay a
    // worksheet column: at most 8,191 used columns go side by side.
    if (last + offset > kSheetColumns - 1) {
        ShowErrorMessage(owner, kBeyondSheetMessage);
        return false;
    }
    void* file = gFile.Create ? gFile.Create(path) : nullptr;
    if (!file) {
        ShowFileCreateError(owner, path);
        return false;
    }
    WCHAR heading[kCellTextCapacity];
    for (int32_t c = 0; c <= last; ++c) {
        uint16_t attributes = 0;
        GetCellText(c, 0, WideSpan(heading, kCellTextCapacity), attributes);
        const uint32_t n = StringLength(WideView(heading, kCellTextCapacity));
        // Two places more than the heading's own capacity, for the underscore and the letter. A
        // heading "age" becomes "age_T" in the case half; then only the letter is changed to give
        // "age_C" for the control half.
        WCHAR labelled[kCellTextCapacity + 2];
        for (uint32_t i = 0; i < n; ++i)
            labelled[i] = heading[i];
        labelled[n] = u'_';
        labelled[n + 1] = u'T';
        labelled[n + 2] = 0;
        gFile.LabelCell(file, c, 0, WideView(labelled, kCellTextCapacity + 2));
        labelled[n + 1] = u'C';
        gFile.LabelCell(file, c + offset, 0, WideView(labelled, kCellTextCapacity + 2));
    }
    const int32_t* rows = DataToolStatisticsRecord().GetWorkRowNumbers();
    int32_t outRow = 1;
    for (int32_t i = 1; i <= state.accepted && state.bestPartners; ++i) {
        const int32_t p = state.bestPartners[i];
        // Both members of a pair have a partner, so taking group 1 alone writes each pair once,
        // from the case's side. The output row advances only for a written pair, which keeps the
        // file free of gaps.
        if (p == 0 || state.bestGroups[i] != 1) continue;
        for (int32_t c = 0; c <= last; ++c) {
            WriteCell(file, c, outRow, c, rows[i]);
            WriteCell(file, c + offset, outRow, c, rows[p]);
        }
        ++outRow;
    }
    gFile.DefaultDecimals(file, StoreDefaultDecimals);
    gFile.DefaultWidth(file, StoreDefaultColumnWidth);
    // Only columns that differ from the defaults just written need an entry of their own, and it
    // goes to both halves so that a pair's values look alike.
    for (int32_t c = 0; c <= last; ++c) {
        const int32_t decimals = GetColumnDecimals(c);
        if (decimals == StoreDefaultDecimals) continue;
        gFile.ColumnDecimals(file, c, decimals);
        gFile.ColumnDecimals(file, c + offset, decimals);
    }
    for (int32_t c = 0; c <= last; ++c) {
        const int32_t width = GetColumnWidth(c);
        if (width == StoreDefaultColumnWidth) continue;
        gFile.ColumnWidth(file, c, width);
        gFile.ColumnWidth(file, c + offset, width);
    }
    // The results of the single writes above are not looked at, because Close reports a failure of
    // any of them.
    if (!gFile.Close(file)) {
        ShowFileCreateError(owner, path);
        return false;
    }
    return true;
}

// Only the pointers are kept, so both objects must outlive the page; binding null afterwards makes
// the handlers skip their work.
void BindMatchingResults(MatchingState* state, const MatchingSettings* settings)
{
    PageState = state;
    PageSettings = settings;
}

INT_PTR CALLBACK MatchingResultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    switch (message) {
    // Sizing and destruction are handled ahead of the common routing, which may consume the
    // message. These cases break rather than return, so the routing still sees them.
    case WM_SIZE:
    case kDialogFitViewMessage: LayOutResultsPage(page); break;
    case WM_NCDESTROY:
        if (PageState && PageState->reportView && gReport.Destroy)
            gReport.Destroy(PageState->reportView);
        break;
    }
    if (RouteCommonDialogMessage(page, message, wParam, lParam, -1, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitResultsPage(page); return TRUE;
    case WM_COMMAND:
        if (!PageState || !PageSettings) break;
        switch (LOWORD(wParam)) {
        case IDC_MATCHING_MATCH_COLUMN:
            // The column is cleared and written only after OK, when the state holds a checked
            // target and heading.
            if (RunMatchColumnDialog(page, *PageState)) WriteMatchColumn(*PageState, *PageSettings);
            return TRUE;
        case IDC_MATCHING_SAVE_FILE: SaveMatchedDataFile(page, *PageState); return TRUE;
        }
        break;
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // travels in DWLP_MSGRESULT. This page has nothing to validate, so it may always be left.
    case kPageQueryMessage: SetWindowLongPtrW(page, DWLP_MSGRESULT, 1); return TRUE;
    case kDialogSaveRequest:
        if (PageState && PageState->reportView && gReport.Save) gReport.Save(PageState->reportView);
        return TRUE;
    }
    return FALSE;
}
