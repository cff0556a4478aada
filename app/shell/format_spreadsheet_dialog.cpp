/*
 * Runs the dialog that sets the sheet's default width and decimals and the width, decimals,
 * alignment, type and fill formula of a column range, then writes them to the worksheet. One heap
 * record, reachable through g_record while the dialog is open, carries the values: a page fills
 * its fields from it when made and writes them back when destroyed, so the page must be gone
 * before the record is applied or freed. OK applies the sheet defaults, then the columns, while
 * stepping to a neighbouring column applies the current one at once. When a column's type changes,
 * its cells are also re-entered, run by run, with undo kept for them.
 */
#include "app/shell/format_spreadsheet_dialog.h"

#include <cmath>
#include <cstring>

#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/undo_journal.h"
#include "app/document/variable_editor.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/graph_print_dialog.h"
#include "app/shell/status_bar.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "support/memory.h"

namespace {

// Passed to both ALLOCATE and DEALLOCATE, which have to be given the same size.
constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(FormatSpreadsheetRecord));
// The widest column that can be applied. The arrows stop earlier, at 70, so a typed 75 is kept and
// a typed 95 becomes 80.
constexpr int32_t kMaxColumnWidth = 80;
constexpr int32_t kMaxArrowWidth = 70;
constexpr int32_t kMaxDecimals = 14;
// The position in the type list is the stored type value, so the strings from
// IDS_COLUMN_TYPE_FIRST on must stay in the order of those values.
constexpr int32_t kColumnTypes = 5;
// The variable editor's kind for a column's fill formula.
constexpr int32_t kColumnFormulaEditorKind = 3;
// Masked out when a re-entered cell gets its attributes back; a cell with no other attribute gets
// none set.
constexpr uint16_t kAttrDerivedExclusion = kAttrExcludedByReference;

// The page shown when OK was last chosen, used when the caller asks for a negative page. Cancel
// leaves it as it was.
int32_t g_lastPage = kFormatSheetDefaultsPage;
// Set just before the dialog runs and cleared before the record is freed; the window procedures
// test it for null.
FormatSpreadsheetRecord* g_record = nullptr;

// The counterpart of ReadNumber: a negative value shows as an empty field, which reads back as -1,
// so "use the default" survives a trip through the page.
void ShowNumber(HWND page, int32_t edit, int32_t value)
{
    if (value < 0) SetDlgItemTextW(page, edit, u"");
    else SetDialogItemInt(page, edit, value);
}

// An empty field, or one without a number, is -1.
int32_t ReadNumber(HWND page, int32_t edit)
{
    WCHAR text[16] = {};
    GetDlgItemTextW(page, edit, text, 16);
    if (text[0] == 0) return -1;
    bool ok = false;
    const int32_t value = TextToInteger(WideView(text), ok);
    return ok ? value : -1;
}

// --- re-entering a column's cells under a new type ---

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a text of a sign, digits and at most one decimal symbol reads back
// as, had without the parser where that is exact: a whole number of units
// of the last decimal up to 2^53 and at most 22 decimals make one correctly
// rounded division, which is what the parser's correctly rounded reading
// gives. False for any other text, which the parser then reads.
bool ReadBackPlainDigits(WideView text, double& value)
{
    // 1e22 is the largest power of ten that a double holds exactly. Both operands of the division
    // below are therefore exact, and the result is rounded only once.
    static constexpr double kTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kExact = uint64_t{1} << 53;
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    // A decimal symbol that is itself a digit or the minus sign would make the scan ambiguous, so
    // such a setting is left to the parser.
    if ((decimal >= u'0' && decimal <= u'9') || decimal == u'-') return false;
    const uint32_t length = text.length();
    uint32_t i = text.at(0) == u'-' ? 1 : 0;
    const bool negative = i == 1;
    uint64_t units = 0;
    int32_t digits = 0;
    int32_t decimals = -1;
    for (; i < length; ++i) {
        const WCHAR c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            // Tested before the multiplication, so units can reach at most 9,007,199,254,740,999
            // and cannot overflow. The few values above 2^53 that this lets through are refused
            // after the loop.
            if (units > kExact / 10) return false;
            units = units * 10 + static_cast<uint64_t>(c - u'0');
            ++digits;
            // Stays -1 until the decimal symbol is met and then counts the digits after it: 12.50
            // gives units 1250 and decimals 2, hence 1250 / 100 = 12.5.
            if (decimals >= 0) ++decimals;
        } else if (c == decimal && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    // decimals is 0 only when the text ends in the symbol, as in "5.", which is left to the parser
    // like a text without digits.
    if (digits == 0 || decimals == 0 || decimals > 22 || units > kExact) return false;
    double v = static_cast<double>(units);
    if (decimals > 0) v = v / kTens[decimals];
    // "-0" becomes negative zero here, which SameBits tells apart from plain zero.
    value = negative ? -v : v;
    return true;
}

// The text a number keeps in a text column: the text it showed (given)
// when that reads back as the very same number, else the shortest text
// that does.
void KeepReadableText(double value, WideSpan text)
{
    double back = 0;
    bool ok = ReadBackPlainDigits(text.view(), back);
    if (!ok) back = TextToReal(1, text.view(), ok);
    // The bits must agree, not just the displayed value: 0.1 + 0.2 shown as 0.3 reads back as a
    // different double, so its text is replaced by the longer one.
    if (ok && SameBits(back, value)) return;
    FormatRealRoundTrip(value, text);
}

// The way for a single cell, giving the text PendingNumbers aims at for whole runs: first the
// cell's own decimals, then a longer text if those lose part of the value.
void NumberAsText(double value, uint8_t decimals, WideSpan text)
{
    FormatReal(2, value, decimals, text);
    KeepReadableText(value, text);
}

// What undo needs of the cells a type change re-enters, recorded before
// each changes: numbers in packed runs of consecutive rows, other cells one
// by one. A record that cannot be made clears the journal, and the change
// goes on without undo.
struct ChangedCellsJournal {
    // While this is false the Add calls do nothing, so the re-entry code need not ask whether undo
    // is being kept.
    bool on = false;
    int32_t column = 0;
    int32_t firstRow = 0;
    uint32_t count = 0;
    double values[kUndoNumberRunLimit];
    uint16_t attributes[kUndoNumberRunLimit];
    uint8_t decimals[kUndoNumberRunLimit];

    // Drops the waiting numbers too, so that a later flush cannot record them into the journal
    // just cleared.
    void Fail()
    {
        ClearUndoJournal();
        on = false;
        count = 0;
    }
    // The waiting numbers are recorded under the current column, so this must run before column
    // changes.
    void FlushNumbers()
    {
        if (on && count > 0 && !RecordNumberRunForUndo(column, firstRow, count, values, decimals, attributes))
            Fail();
        count = 0;
    }
    void AddNumber(int32_t row, double value, uint8_t shownDecimals, uint16_t word)
    {
        if (!on) return;
        // A run covers consecutive rows only. Numbers in rows 4, 5 and 6 followed by one in row 9
        // flush rows 4 to 6 and start a new run at 9.
        if (count == kUndoNumberRunLimit || (count > 0 && row != firstRow + static_cast<int32_t>(count)))
            FlushNumbers();
        if (count == 0) firstRow = row;
        values[count] = value;
        attributes[count] = word;
        decimals[count] = shownDecimals;
        ++count;
    }
    // Passes on only the cell's place, not its contents, so it has to be called while the cell
    // still holds its old contents.
    void AddCell(int32_t row)
    {
        if (on && !RecordCellForUndo(column, row)) Fail();
    }
};

// Reused by each ApplyColumnFormat call, which must reset on and count before it starts.
ChangedCellsJournal g_changedCells;

// The texts of a run's numbers: formatted a few at a time, side by side,
// straight into the run beside them.
struct PendingNumbers {
    CellRun* run = nullptr;
    int32_t count = 0;
    uint32_t at[kShownRealLanes] = {};
    double values[kShownRealLanes] = {};
    int32_t decimals[kShownRealLanes] = {};

    void Flush()
    {
        // A partly filled batch is valid, since count and not the array size bounds the work.
        if (count == 0) return;
        WideSpan spans[kShownRealLanes];
        for (int32_t k = 0; k < count; ++k) spans[k] = WideSpan(run->texts[at[k]]);
        double readBack[kShownRealLanes];
        FormatShownReals(values, decimals, count, spans, readBack);
        for (int32_t k = 0; k < count; ++k) {
            // A NaN gives nothing to compare with, so that text takes the full read-back check.
            // Otherwise the bits settle it, and a mismatch goes directly to the round-trip text.
            if (std::isnan(readBack[k])) KeepReadableText(values[k], spans[k]);
            else if (!SameBits(readBack[k], values[k])) FormatRealRoundTrip(values[k], spans[k]);
        }
        count = 0;
    }
    // Flushes by itself only when the last lane fills; the caller must call Flush once more for
    // the numbers left over.
    void Add(uint32_t i)
    {
        at[count] = i;
        values[count] = run->values[i];
        decimals[count] = run->decimals[i];
        if (++count == kShownRealLanes) Flush();
    }
};

// Every cell but a number: a text is read again under the new type, a
// number constant of a full node is given its text in a text column, a
// formula stays as it was written.
void ReenterOtherCell(int32_t column, int32_t row, uint8_t type, ChangedCellsJournal& journal)
{
    CellRecord record;
    if (!ReadCellRecord(column, row, record, false) || record.codeLength == 0) return;
    // Every way below ends the text before it is read.
    WCHAR text[kCellTextCapacity];
    text[0] = 0;
    if (record.code[0] == kNumberConstant && record.codeLength == kNumberConstantLength) {
        // A number keeps its value under the other types, so only a text column needs a new cell
        // here.
        if (type != kColumnText) return;
        double value = 0;
        // The code holds the tag in byte 0, the shown decimals in byte 1 and the double from byte
        // 2 on. It is copied out because that place need not be aligned for a double.
        std::memcpy(&value, record.code + 2, sizeof value);
        NumberAsText(value, record.code[1], WideSpan(text));
    } else if (record.code[0] == kTextConstant) {
        uint32_t n = 0;
        // The units follow the tag byte, low byte first: 41 00 42 00 (hex) gives "AB". Requiring
        // at + 1 to be inside the code drops an odd last byte, and the length limit leaves room
        // for the terminator.
        for (uint32_t at = 1; at + 1 < record.codeLength && n < kCellTextMax; at += 2) {
            const WCHAR c = static_cast<WCHAR>(record.code[at] | (record.code[at + 1] << 8));
            if (c == 0) break;
            text[n++] = c;
        }
        text[n] = 0;
    } else {
        return; // a formula stays as it was written
    }
    if (text[0] == 0) return;
    // The journal has to see the old cell, so this comes before the text goes in. SetCellText is
    // not told the type, so the column must already have the new one.
    journal.AddCell(row);
    SetCellText(column, row, WideSpan(text));
    // A new cell starts without attributes: only a cell that had some
    // needs them back.
    const uint16_t attributes = static_cast<uint16_t>(record.attributes & ~kAttrDerivedExclusion);
    if (attributes != 0) SetCellAttributes(column, row, attributes);
}

// The rows of the column's run under the new type. A number keeps its
// value under every type but text, where it is given its text in place;
// the journal hears of the cells in the order of their rows.
void ReenterRun(CellRun& run, uint8_t type, ChangedCellsJournal& journal)
{
    PendingNumbers numbers;
    numbers.run = &run;
    bool anyNumber = false;
    for (uint32_t i = 0; i < run.count; ++i) {
        const int32_t row = run.firstRow + static_cast<int32_t>(i);
        if (run.kinds[i] == kRunCellNumber) {
            if (type != kColumnText) continue;
            // The journal copies the value, decimals and attributes now, so it may write them out
            // after the cells have been replaced.
            journal.AddNumber(row, run.values[i], run.decimals[i], run.attributes[i]);
            numbers.Add(i);
            anyNumber = true;
        } else if (run.kinds[i] == kRunCellOther) {
            ReenterOtherCell(run.column, row, type, journal);
        }
    }
    if (!anyNumber) return;
    // Formats the last, partly filled batch, so that no number is without its text when the run is
    // handed over for replacement.
    numbers.Flush();
    ReplaceRunNumbersWithTexts(run);
    for (uint32_t i = 0; i < run.count; ++i) {
        // Skips the rows without a text and those already marked as replaced, so what remains are
        // numbers that still need their text.
        if (run.texts[i][0] == 0 || run.replaced[i]) continue;
        // Not a number node after all: the general way in.
        const int32_t row = run.firstRow + static_cast<int32_t>(i);
        uint16_t attributes = 0;
        // Read before SetCellText, because the new cell would no longer have them.
        GetCellAttributes(run.column, row, attributes);
        SetCellText(run.column, row, WideSpan(run.texts[i]));
        attributes = static_cast<uint16_t>(attributes & ~kAttrDerivedExclusion);
        if (attributes != 0) SetCellAttributes(run.column, row, attributes);
    }
}

// The run a column's rows are re-entered through, kept here for its size.
CellRun g_run;

// --- the pages ---

void EnableDecimalsForType(HWND page)
{
    // Only type 0 uses the decimals field. For other types it is greyed but keeps its number,
    // which is still read and applied with the rest.
    const bool general = SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_GETCURSEL, 0, 0) == 0;
    EnableWindow(GetDlgItem(page, IDC_FORMAT_DECIMALS), general ? TRUE : FALSE);
    EnableWindow(GetDlgItem(page, IDC_FORMAT_DECIMALS_SPIN), general ? TRUE : FALSE);
}

void ShowColumnFormat(HWND page, const FormatSpreadsheetRecord& r)
{
    WCHAR caption[32] = {};
    ColumnIndexToLetters(r.firstColumn, WideSpan(caption));
    // A range shows its first and last letters, such as B..D; a single column shows just its own.
    if (r.lastColumn > r.firstColumn) {
        WCHAR last[16] = {};
        ColumnIndexToLetters(r.lastColumn, WideSpan(last));
        AppendString(WideSpan(caption), u"..");
        AppendString(WideSpan(caption), WideView(last));
    }
    SetDlgItemTextW(page, IDC_FORMAT_COLUMN_CAPTION, caption);
    ShowNumber(page, IDC_FORMAT_DECIMALS, r.decimals);
    ShowNumber(page, IDC_FORMAT_WIDTH, r.width);
    const int32_t checked = r.alignment == 1 ? IDC_FORMAT_ALIGN_LEFT
                            : r.alignment == 2 ? IDC_FORMAT_ALIGN_CENTRE
                                               : IDC_FORMAT_ALIGN_DEFAULT;
    for (int32_t id : {IDC_FORMAT_ALIGN_LEFT, IDC_FORMAT_ALIGN_CENTRE, IDC_FORMAT_ALIGN_DEFAULT})
        CheckDlgButton(page, id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_SETCURSEL, r.type, 0);
    EnableDecimalsForType(page);
    SetDlgItemTextW(page, IDC_FORMAT_FORMULA, r.formula);
    // Greys the arrows at the same sheet edges where StepColumn refuses to move.
    EnableWindow(GetDlgItem(page, IDC_FORMAT_PREVIOUS_COLUMN), r.firstColumn > 0 ? TRUE : FALSE);
    EnableWindow(GetDlgItem(page, IDC_FORMAT_NEXT_COLUMN), r.lastColumn < kLastColumn ? TRUE : FALSE);
}

// Takes every field, the disabled ones included, without checking ranges; ApplyColumnFormat does
// the clamping.
void ReadColumnFormat(HWND page, FormatSpreadsheetRecord& r)
{
    r.decimals = ReadNumber(page, IDC_FORMAT_DECIMALS);
    r.width = ReadNumber(page, IDC_FORMAT_WIDTH);
    r.alignment = IsDlgButtonChecked(page, IDC_FORMAT_ALIGN_LEFT) == BST_CHECKED     ? 1
                  : IsDlgButtonChecked(page, IDC_FORMAT_ALIGN_CENTRE) == BST_CHECKED ? 2
                                                                                     : 3;
    const LRESULT type = SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_GETCURSEL, 0, 0);
    // With nothing selected the list answers -1. The range is tested before the cast, which would
    // otherwise turn that into 255.
    r.type = type >= 1 && type < kColumnTypes ? static_cast<uint8_t>(type) : 0;
    GetDlgItemTextW(page, IDC_FORMAT_FORMULA, r.formula, static_cast<int>(kColumnFormulaCapacity));
}

// An empty width gives -1, which ApplySheetDefaults takes as "leave the default alone"; empty
// decimals give -1, which it stores.
void ReadSheetDefaultsPage(HWND page, FormatSpreadsheetRecord& r)
{
    r.defaultDecimals = ReadNumber(page, IDC_FORMAT_DECIMALS);
    r.defaultWidth = ReadNumber(page, IDC_FORMAT_WIDTH);
}

// Starts from the field and not from the record, so typing that has not been saved yet reaches the
// editor. Only an accepted text is written back, to both the record and the field.
void EditColumnFormula(HWND page, FormatSpreadsheetRecord& r)
{
    WCHAR text[kColumnFormulaCapacity] = {};
    GetDlgItemTextW(page, IDC_FORMAT_FORMULA, text, static_cast<int>(kColumnFormulaCapacity));
    if (OpenVariableEditor(r.dialog, kColumnFormulaEditorKind, WideSpan(text))) {
        CopyString(WideSpan(r.formula), WideView(text));
        SetDlgItemTextW(page, IDC_FORMAT_FORMULA, text);
    }
    // Brings the dialog back to the front after the editor closes, whichever way it ended.
    SetWindowPos(r.dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Previous (-1) or next (+1): applies what the page shows, then shows the
// single column beside the range.
void StepColumn(HWND page, FormatSpreadsheetRecord& r, int32_t direction)
{
    if (direction > 0 && r.lastColumn >= kLastColumn) return;
    if (direction < 0 && r.firstColumn <= 0) return;
    // The current columns are written to the sheet before moving on, so a later Cancel does not
    // take them back; changed makes the dialog report them even then.
    ReadColumnFormat(page, r);
    ApplyColumnFormat(r);
    r.changed = true;
    // From a range of columns 3 to 5, next shows column 6 alone and previous column 2 alone. The
    // range must be set before LoadColumnFormat, which reads firstColumn.
    const int32_t column = direction > 0 ? r.lastColumn + 1 : r.firstColumn - 1;
    r.firstColumn = column;
    r.lastColumn = column;
    LoadColumnFormat(r);
    ShowColumnFormat(page, r);
}

// The page's WM_COMMAND 1, 2 and 3 act as the dialog's own buttons.
bool PageCommand(HWND page, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    // The page is destroyed along with its parent dialog, and its WM_DESTROY then saves the fields
    // into the record.
    case IDOK: EndDialog(GetParent(page), 1); return true;
    case IDCANCEL: EndDialog(GetParent(page), 0); return true;
    case IDC_FORMAT_HELP: ShowHelpTopic(CurrentHelpId); return true;
    default: return false;
    }
}

// Turns an arrow click into a step of the edit field beside it. Width stops at 1, while decimals
// may go down to -1, shown as an empty field.
bool UpDownStep(HWND page, LPARAM lParam, int32_t widthMaximum)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->code != UDN_DELTAPOS) return false;
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (header->idFrom == IDC_FORMAT_WIDTH_SPIN)
        StepDialogNumber(page, step->iDelta, IDC_FORMAT_WIDTH, 1, widthMaximum);
    else if (header->idFrom == IDC_FORMAT_DECIMALS_SPIN)
        StepDialogNumber(page, step->iDelta, IDC_FORMAT_DECIMALS, -1, kMaxDecimals);
    else
        return false;
    // The field is written here; the control keeps no position of its own.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
    // The page procedures pass this on as TRUE, without which the control would not receive the
    // message result set above. That nonzero result refuses the control's own change of position.
    return true;
}

// Any page number but the column page's means the sheet defaults, including the -1 of a tab
// control without a selection. An earlier page must be destroyed first, since its handle is
// overwritten.
void ShowFormatPage(HWND dialog, FormatSpreadsheetRecord& r, int32_t page)
{
    r.page = page == kFormatColumnPage ? kFormatColumnPage : kFormatSheetDefaultsPage;
    r.pageWindow = CreateLanguageTabbedDialog(
        dialog, r.page == kFormatColumnPage ? IDD_FORMAT_COLUMN_PAGE : IDD_FORMAT_SHEET_DEFAULTS_PAGE,
        IDC_FORMAT_TABS, r.page == kFormatColumnPage ? ColumnPageProc : SheetDefaultsPageProc);
    // Laid over the tab control's display area once it is the dialog's
    // child: while it is made, its parent is the tab control.
    if (r.pageWindow != nullptr) InitTabPage(r.pageWindow, GetDlgItem(dialog, IDC_FORMAT_TABS), true);
}

// DestroyWindow sends WM_DESTROY before it returns, so the page's fields are in the record
// afterwards. Clearing the handle makes a second call do nothing.
void DestroyFormatPage(FormatSpreadsheetRecord& r)
{
    if (r.pageWindow != nullptr) {
        HWND page = r.pageWindow;
        DestroyWindow(page);
        r.pageWindow = nullptr;
    }
}

// The order of the tabs matters: the tab index is used directly as the page number, both to select
// the first tab and to open a page.
void AddFormatTabs(HWND dialog)
{
    for (uint32_t id : {IDS_FORMAT_TAB_SHEET_DEFAULTS, IDS_FORMAT_TAB_COLUMN}) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(id, WideSpan(text));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        const WPARAM at = static_cast<WPARAM>(SendDlgItemMessageW(dialog, IDC_FORMAT_TABS, TCM_GETITEMCOUNT, 0, 0));
        SendDlgItemMessageW(dialog, IDC_FORMAT_TABS, TCM_INSERTITEMW, at, reinterpret_cast<LPARAM>(&item));
    }
}

} // namespace

void InitFormatSpreadsheetModule()
{
    g_lastPage = kFormatSheetDefaultsPage;
    g_record = nullptr;
}

// Null when no dialog is open. The record is freed when the dialog ends, so the pointer must not
// be kept.
FormatSpreadsheetRecord* OpenFormatSpreadsheetRecord() { return g_record; }

// Reads only the first column of the range. With a default width of 12, a column 12 wide loads as
// -1 and its field appears empty.
void LoadColumnFormat(FormatSpreadsheetRecord& r)
{
    const int32_t c = r.firstColumn;
    const int32_t width = GetColumnWidth(c);
    r.width = width == StoreDefaultColumnWidth ? -1 : width;
    const int32_t decimals = GetColumnDecimals(c);
    r.decimals = decimals == StoreDefaultDecimals ? -1 : decimals;
    r.type = GetColumnType(c);
    r.formula[0] = 0;
    // Emptied again on failure, so that nothing the call may have left in the buffer passes for a
    // formula.
    if (!GetColumnFormulaText(c, WideSpan(r.formula, kColumnFormulaCapacity - 1))) r.formula[0] = 0;
    const uint8_t alignment = GetColumnAlignment(c);
    r.alignment = alignment == 1 || alignment == 2 ? alignment : 3;
}

// Gives every column of the range the same format, and re-enters the cells of those whose type
// differs from the new one.
void ApplyColumnFormat(FormatSpreadsheetRecord& r)
{
    const uint8_t alignment = r.alignment == 1 ? 1 : r.alignment == 2 ? 2 : 0;
    int32_t width = r.width;
    // A width of 0 is raised to 1 because SetColumnWidth is given 0 below to mean the default. So
    // -1 passes as the default, 0 becomes 1 and 95 becomes 80.
    if (width == 0 || width < -1) width = 1;
    if (width > kMaxColumnWidth) width = kMaxColumnWidth;
    int32_t decimals = r.decimals;
    if (decimals < -1) decimals = -1;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    const int32_t previousCursor = SetCursorKind(2);
    // LastUsedRow bounds the undo step and the row loops below, so the extent is brought up to
    // date first.
    UpdateUsedExtent();
    // The cells a type change re-enters can be taken back; the formats
    // themselves are not kept by the journal.
    bool typeChanges = false;
    for (int32_t c = r.firstColumn; c <= r.lastColumn && !typeChanges; ++c) typeChanges = GetColumnType(c) != r.type;
    // Only the cells that change are recorded, as they are re-entered.
    ChangedCellsJournal* journal = &g_changedCells;
    journal->on = false;
    journal->count = 0;
    if (typeChanges && LastUsedRow >= 1) {
        // Only if this step could be recorded do the re-entered cells go to the journal; otherwise
        // the change runs without it.
        journal->on = RecordUndoStepOfChangedCells(kUndoDataTool, r.firstColumn, 1, r.lastColumn, LastUsedRow, 0, 0);
    } else {
        RecordUndoStep(0, 0, 0, 0, 0, 0, 0);
    }
    bool stopped = false;
    for (int32_t c = r.firstColumn; c <= r.lastColumn; ++c) {
        SetColumnWidth(c, static_cast<int16_t>(width < 0 ? 0 : width));
        SetColumnDecimals(c, static_cast<int8_t>(decimals));
        SetColumnAlignment(c, alignment);
        // The old type must be read before the new one is set, and the new one set before any cell
        // is re-entered.
        const uint8_t oldType = GetColumnType(c);
        SetColumnType(c, r.type);
        SetColumnFormula(c, WideView(r.formula));
        // After Esc the remaining columns still receive their format and type, but their cells are
        // left as they are.
        if (stopped || oldType == r.type || LastUsedRow < 1) continue;
        journal->column = c;
        // Rows count from 1 and go in pieces. With a run limit of 256, say, 600 rows would start
        // runs at 1, 257 and 513, the last holding 88.
        for (int32_t row = 1; row <= LastUsedRow; row += static_cast<int32_t>(kCellRunLimit)) {
            const int32_t left = LastUsedRow - row + 1;
            const uint32_t count =
                left < static_cast<int32_t>(kCellRunLimit) ? static_cast<uint32_t>(left) : kCellRunLimit;
            if (ReadCellRun(c, row, count, g_run)) ReenterRun(g_run, r.type, *journal);
            // Esc stops the re-entry, never half-way through a column; the
            // polls come once a row, as in every loop over the rows.
            for (uint32_t k = 0; k < count && !stopped; ++k) stopped = PollThrottleStep();
        }
        // Numbers still waiting belong to this column and must be written before the next one
        // takes over the journal.
        journal->FlushNumbers();
    }
    SetCursorKind(previousCursor);
}

void ApplySheetDefaults(const FormatSpreadsheetRecord& r)
{
    int32_t decimals = r.defaultDecimals;
    if (decimals < -1) decimals = -1;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    StoreDefaultDecimals = static_cast<int8_t>(decimals);
    int32_t width = StoreDefaultColumnWidth;
    // An empty or zero width keeps the present default. Decimals differ: their -1 is itself a
    // value that can be stored.
    if (r.defaultWidth > 0) width = r.defaultWidth;
    if (width < 1) width = 1;
    if (width > kMaxColumnWidth) width = kMaxColumnWidth;
    StoreDefaultColumnWidth = static_cast<int16_t>(width);
}

// A step of -1 raises the number and 1 lowers it; other steps only clamp. An empty width reads as
// -1, so an up click gives 0 and then the minimum, 1. Decimals go from 0 down to -1, which empties
// the field.
void StepDialogNumber(HWND page, int32_t step, int32_t edit, int32_t minimum, int32_t maximum)
{
    const int32_t before = ReadNumber(page, edit);
    int32_t value = before;
    if (step == -1) ++value;
    else if (step == 1) --value;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    if (value != before) ShowNumber(page, edit, value);
}

INT_PTR CALLBACK ColumnPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    FormatSpreadsheetRecord* r = g_record;
    switch (message) {
    case WM_INITDIALOG: {
        // The Help buttons of the page and of the dialog both open this topic, so it follows the
        // page last made.
        CurrentHelpId = kColumnFormatHelpId;
        SendDlgItemMessageW(page, IDC_FORMAT_DECIMALS, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageW(page, IDC_FORMAT_WIDTH, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageW(page, IDC_FORMAT_FORMULA, EM_LIMITTEXT, 254, 0);
        if (HFONT bold = GetArialBoldFont())
            SendDlgItemMessageW(page, IDC_FORMAT_FORMULA_EDITOR, WM_SETFONT, reinterpret_cast<WPARAM>(bold), 0);
        EnhanceDialogEdit(page, IDC_FORMAT_DECIMALS);
        EnhanceDialogEdit(page, IDC_FORMAT_WIDTH);
        EnhanceExpressionEdit(page, IDC_FORMAT_FORMULA, kColumnFormulaEditorKind, true);
        for (int32_t t = 0; t < kColumnTypes; ++t) {
            WCHAR text[kNameCapacity] = {};
            LoadUiString(IDS_COLUMN_TYPE_FIRST + static_cast<uint32_t>(t), WideSpan(text));
            SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        if (r != nullptr) ShowColumnFormat(page, *r);
        ShowWindow(page, SW_SHOW);
        return TRUE;
    }
    case WM_NOTIFY: return UpDownStep(page, lParam, kMaxArrowWidth) ? TRUE : FALSE;
    case WM_COMMAND:
        if (r == nullptr) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_FORMAT_TYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE) EnableDecimalsForType(page);
            return TRUE;
        case IDC_FORMAT_FORMULA_EDITOR: EditColumnFormula(page, *r); return TRUE;
        case IDC_FORMAT_NEXT_COLUMN: StepColumn(page, *r, 1); return TRUE;
        case IDC_FORMAT_PREVIOUS_COLUMN: StepColumn(page, *r, -1); return TRUE;
        default: return PageCommand(page, wParam) ? TRUE : FALSE;
        }
    case WM_DESTROY:
        // The controls still exist during WM_DESTROY, so this is where the fields can be read. It
        // runs on a tab change, OK and Cancel alike.
        if (r != nullptr) ReadColumnFormat(page, *r);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK SheetDefaultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    FormatSpreadsheetRecord* r = g_record;
    switch (message) {
    case WM_INITDIALOG:
        CurrentHelpId = kSheetDefaultsHelpId;
        SendDlgItemMessageW(page, IDC_FORMAT_DECIMALS, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageW(page, IDC_FORMAT_WIDTH, EM_LIMITTEXT, 2, 0);
        if (r != nullptr) {
            ShowNumber(page, IDC_FORMAT_DECIMALS, r->defaultDecimals);
            ShowNumber(page, IDC_FORMAT_WIDTH, r->defaultWidth);
        }
        // The focus is set by hand, so the message returns FALSE; TRUE would let the system choose
        // the first control.
        SetFocus(GetDlgItem(page, IDC_FORMAT_WIDTH));
        EnhanceDialogEdit(page, IDC_FORMAT_DECIMALS);
        EnhanceDialogEdit(page, IDC_FORMAT_WIDTH);
        ShowWindow(page, SW_SHOW);
        return FALSE;
    case WM_NOTIFY: return UpDownStep(page, lParam, kMaxArrowWidth) ? TRUE : FALSE;
    case WM_COMMAND: return PageCommand(page, wParam) ? TRUE : FALSE;
    case WM_DESTROY:
        if (r != nullptr) ReadSheetDefaultsPage(page, *r);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK FormatSpreadsheetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // Covers a close that bypassed the OK and Cancel cases below, such as one from the page's own
    // buttons, so that the record does not keep the handle of a destroyed page. It runs before the
    // common routing, which may return early.
    if (message == WM_NCDESTROY && g_record != nullptr) DestroyFormatPage(*g_record);
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kFormatDialogSlot, result)) return result;
    FormatSpreadsheetRecord* r = g_record;
    switch (message) {
    case WM_INITDIALOG:
        if (r == nullptr) return TRUE;
        r->dialog = dialog;
        AddFormatTabs(dialog);
        // Selecting a tab by message sends no change notification, so the first page has to be
        // made explicitly.
        SendDlgItemMessageW(dialog, IDC_FORMAT_TABS, TCM_SETCURSEL, static_cast<WPARAM>(r->page), 0);
        ShowFormatPage(dialog, *r, r->page);
        SetStatusText(0, 1);
        InitHoverButton(dialog, kPrintHelpIcon, IDC_FORMAT_HELP, kPushButtonKind);
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (r == nullptr || header == nullptr || header->idFrom != IDC_FORMAT_TABS) return FALSE;
        if (header->code == TCN_SELCHANGING) {
            // The old page saves its fields now, before TCN_SELCHANGE makes the new page from the
            // same record.
            DestroyFormatPage(*r);
            return TRUE;
        }
        if (header->code == TCN_SELCHANGE) {
            const LRESULT page = SendDlgItemMessageW(dialog, IDC_FORMAT_TABS, TCM_GETCURSEL, 0, 0);
            ShowFormatPage(dialog, *r, static_cast<int32_t>(page));
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The page saves its fields as it goes.
            if (r != nullptr) DestroyFormatPage(*r);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // Cancel fills the record as well, but the values are applied only when the dialog
            // ends with 1.
            if (r != nullptr) DestroyFormatPage(*r);
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_FORMAT_HELP: ShowHelpTopic(CurrentHelpId); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

// True when anything was applied, by OK or by stepping between columns; false on plain Cancel or
// when memory runs out. A last column before the first is raised to it, so 4 and 2 give column 4
// alone.
bool RunFormatSpreadsheetDialog(int32_t page, int32_t firstColumn, int32_t lastColumn)
{
    void* block = nullptr;
    if (ALLOCATE(&block, kRecordSize) == nullptr) {
        ShowOutOfMemoryError(MainWindow);
        return false;
    }
    auto* r = static_cast<FormatSpreadsheetRecord*>(block);
    std::memset(r, 0, sizeof *r);
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn > kLastColumn) lastColumn = kLastColumn;
    if (lastColumn < firstColumn) lastColumn = firstColumn;
    r->page = page < 0 ? g_lastPage : page;
    r->changed = false;
    r->defaultDecimals = StoreDefaultDecimals;
    r->defaultWidth = StoreDefaultColumnWidth;
    r->firstColumn = firstColumn;
    r->lastColumn = lastColumn;
    LoadColumnFormat(*r);
    // Must be set before the dialog runs, since the procedures read it from WM_INITDIALOG on.
    g_record = r;
    const int32_t ended = RunDialog(MainWindow, FormatSpreadsheetDialogProc, IDD_FORMAT_SPREADSHEET, 1, 0);
    // Stepping may already have changed columns, so that counts even if the dialog is then
    // cancelled.
    bool answer = r->changed;
    if (ended == 1) {
        CommandCompleted = true;
        ApplySheetDefaults(*r);
        ApplyColumnFormat(*r);
        g_lastPage = r->page;
        answer = true;
    }
    // Cleared before the memory goes, so that OpenFormatSpreadsheetRecord cannot hand out a freed
    // record.
    g_record = nullptr;
    DEALLOCATE(&block, kRecordSize);
    SetStatusText(0, 0);
    return answer;
}
