#include "app/worksheet/fill_commands.h"

#include <algorithm>
#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/messages.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/text_fields.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/compile_error.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/formula_machine.h"
#include "app/formula/numeric_program.h"
#include "app/formula/math_error.h"
#include "app/formula/value_stack.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/grid_paint.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr CursorKind kArrowCursor = 0;
constexpr CursorKind kHourglassCursor = 1;
constexpr uint32_t kFillColumnCommandId = 1816;
constexpr int32_t kSelectionOfColumns = 1;
constexpr int32_t kSelectionOfRows = 2;

FillColumnSettings g_choices = {true, true};

// The values of the Fill column command a block of rows at a time, where
// that gives what compiling and evaluating the formula text for each row
// gives: a formula of numbers whose code is the same for every row (no
// cell reference, whose code follows the row it is compiled for) and that
// reads nothing of the column being filled (whose rows change as the fill
// goes). Number(row) is asked for the rows in order; false leaves the row
// to the text's own evaluation.
class ValueBlocks {
public:
    ValueBlocks(int32_t column, const uint8_t* code, uint16_t length, bool valuesOnly) : column_(column)
    {
        // A text column shows formulas as their text.
        if (!valuesOnly || GetColumnType(column) == kColumnTypeText) return;
        CompileNumericProgram(code, kFormulaCodeCapacity, length, program_);
        usable_ = program_.usable;
        for (const uint32_t k : program_.cellSteps) {
            const NumericInstruction& step = program_.steps[k];
            // Column variables read the current row in an absolute column;
            // any other reference is compiled for its row.
            if (step.relative != 2 || step.column == column || step.row != 0) usable_ = false;
        }
    }
    // shown and decimals: AutomaticShownNumber (value), decimals -1 where
    // it gives false.
    bool Number(int32_t row, double& value, double& shown, int32_t& decimals)
    {
        if (!usable_ || IsEvaluationRunning() || !NumericProgramsEnabled()) return false;
        ReachRow(row);
        const uint32_t i = static_cast<uint32_t>(row - block_.firstRow);
        if (!block_.done[i] || calls_ != ScriptCallCount()) return false;
        Take(row);
        Leave(row);
        value = block_.values[i];
        shown = shown_[i];
        decimals = decimals_[i];
        // A message served while the rows are written may have changed the
        // decimal symbol the block's numbers were shown in.
        if (symbol_ != NumberFormat.DecimalSymbol && !AutomaticShownNumber(value, shown, decimals)) decimals = -1;
        return true;
    }

    // How many rows from row on (at most most) Number would answer one
    // after another with a shown number of known decimals, in the decimal
    // symbol the block was shown in; 0 where row is not such a row. The
    // caller takes each of them with Take, in order, and then leaves the
    // last with Leave before anything else can tell: their numbers are
    // ShownAt and DecimalsAt.
    uint32_t ShownRows(int32_t row, uint32_t most)
    {
        if (!usable_ || IsEvaluationRunning() || !NumericProgramsEnabled()) return 0;
        ReachRow(row);
        if (calls_ != ScriptCallCount() || symbol_ != NumberFormat.DecimalSymbol) return 0;
        const uint32_t first = static_cast<uint32_t>(row - block_.firstRow);
        const uint32_t end = std::min(block_.count, first + most);
        uint32_t i = first;
        while (i < end && block_.done[i] && decimals_[i] >= 0) ++i;
        return i - first;
    }
    double ShownAt(int32_t row) const { return shown_[row - block_.firstRow]; }
    uint8_t DecimalsAt(int32_t row) const { return static_cast<uint8_t>(decimals_[row - block_.firstRow]); }
    // The row's part of the maths error state, as its evaluation leaves it.
    void Take(int32_t row)
    {
        if (program_.touchesErrors)
            ApplyNumericRowEffect(program_, block_, static_cast<uint32_t>(row - block_.firstRow));
    }
    // What the row's own compilation and evaluation leave besides: the
    // same for every row but the row itself.
    void Leave(int32_t row)
    {
        CompileError = {};
        SettleStraightLineEntry(column_, row);
        VmResultKind = kVmNumber;
    }

private:
    // The block of rows that holds row, computed when row leaves the last.
    void ReachRow(int32_t row)
    {
        if (row >= block_.firstRow && row < block_.firstRow + static_cast<int32_t>(block_.count)) return;
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kNumericBlockRows, int64_t{kLastRow} - row + 1));
        RunNumericBlock(program_, column_, row, n, block_);
        // The numbers each row's cell will show, the block at once.
        AutomaticShownNumbers(block_.values, block_.count, shown_, decimals_);
        symbol_ = NumberFormat.DecimalSymbol;
        calls_ = ScriptCallCount();
    }

    int32_t column_;
    bool usable_ = false;
    NumericProgram program_;
    NumericBlock block_;
    double shown_[kNumericBlockRows];
    int8_t decimals_[kNumericBlockRows];
    WCHAR symbol_ = 0;
    uint64_t calls_ = 0;
};

// Rows firstRow .. firstRow + count - 1 of a fill's column, on one slot
// block, and the numbers they show.
struct ShownRun {
    int32_t firstRow = 0;
    uint32_t count = 0;
    double values[kCellSlotBlockRows];
    uint8_t decimals[kCellSlotBlockRows];
};

const DataWindowServices& Services() { return DataWindowServicesTable(); }

HWND Owner() { return WorksheetMainWindow; }

void ShowNotThere(uint32_t commandId)
{
    if (Services().ShowCommandNotAvailable != nullptr) Services().ShowCommandNotAvailable(commandId);
}

// Opens the step; when it cannot record, no part of the fill is offered
// for undo.
bool OpenUndoStep(int32_t code, const int32_t (&values)[6])
{
    if (UndoJournal().RecordUndoStep(code, values)) return true;
    const int32_t none[6] = {};
    UndoJournal().RecordUndoStep(kUndoReset, none);
    return false;
}

// The end of a fill: kept whole, or (a cell could not be stored) taken
// back whole with the out-of-memory message, the document as it was.
bool FinishCellChanges(int32_t refreshPart, bool undoStepOpened)
{
    const bool kept = EndCellOperation(Owner(), undoStepOpened);
    BumpChangeCounter();
    if (kept && IsWorksheetDocumentHooksFilled()) DocumentHooks().SetDocumentModified(true);
    SetCursorKind(kArrowCursor);
    RefreshGridPanes(refreshPart);
    return kept;
}

// A real step or count as an integer: truncated, and held inside the range
// an int32_t takes, so that a huge increment cannot overflow the calendar
// arithmetic.
int32_t TruncatedInteger(double value)
{
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2.0e9, 2.0e9));
}

// The rows of a run that lie on the slot block of its first row.
int32_t RowsOnSlotBlock(int32_t row, int32_t last)
{
    return std::min(last, row | (kCellSlotBlockRows - 1)) - row + 1;
}

void FillDown(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    for (int32_t c = column1; c <= column2 && !CellsNotStored; ++c) {
        CellRecord top;
        const bool exists = ReadCellRecord(c, row1, top, false) && top.codeLength > 0;
        for (int32_t r = row1 + 1; r <= row2 && !CellsNotStored;) {
            // The rows of a slot block at once where the store keeps the
            // code as it stands in each.
            const int32_t n = RowsOnSlotBlock(r, row2);
            if (exists && TakesCellRecordRun(c, r, static_cast<uint32_t>(n), top.code, top.codeLength)) {
                int32_t from = r;
                for (int32_t k = r; k < r + n; ++k) {
                    if (PollThrottleStepPolls() && k > from) {
                        PutCellRecordRun(c, from, static_cast<uint32_t>(k - from), top.code, top.codeLength);
                        from = k;
                    }
                    // Esc only keeps the window answering; the fill runs to its end.
                    PollThrottleStep();
                }
                if (!CellsNotStored)
                    PutCellRecordRun(c, from, static_cast<uint32_t>(r + n - from), top.code, top.codeLength);
                r += n;
                continue;
            }
            PollThrottleStep();
            if (!exists || !PutCellRecord(c, r, top.code, top.codeLength)) {
                // Memory that ran out ends the fill, which is then taken back.
                if (!CellsNotStored) ClearCell(c, r);
            }
            ++r;
        }
    }
}

void FillRight(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    for (int32_t r = row1; r <= row2 && !CellsNotStored; ++r) {
        FixedString<kCellTextCapacity> first;
        uint16_t attributes = 0;
        GetCellText(column1, r, first, attributes);
        for (int32_t c = column1 + 1; c <= column2 && !CellsNotStored; ++c) {
            PollThrottleStep();
            // SetCellText trims its text in place: each cell gets a copy.
            FixedString<kCellTextCapacity> text;
            CopyString(text, WideView(first));
            SetCellText(c, r, text);
        }
    }
}

// The cells of the block in the series' order: down each column, then on
// into the next.
template <typename WriteCell>
void VisitSeriesCells(int32_t column1, int32_t row1, int32_t column2, int32_t row2, WriteCell write)
{
    for (int32_t c = column1; c <= column2 && !CellsNotStored; ++c)
        for (int32_t r = row1; r <= row2 && !CellsNotStored; ++r) {
            PollThrottleStep();
            write(c, r);
        }
}

void WriteSeries(int32_t column1, int32_t row1, int32_t column2, int32_t row2, double start,
                 double increment, int32_t kind)
{
    double v = start;
    switch (kind) {
    case kSeriesOfNumbers:
        VisitSeriesCells(column1, row1, column2, row2, [&](int32_t c, int32_t r) {
            SetCellNumber(c, r, v, -1);
            v += increment;
        });
        return;
    case kSeriesOfLetters:
        VisitSeriesCells(column1, row1, column2, row2, [&](int32_t c, int32_t r) {
            WCHAR letter[2] = {static_cast<WCHAR>(static_cast<uint32_t>(TruncatedInteger(v)) & 0xFFFFu), 0};
            SetCellText(c, r, WideSpan(letter));
            v += increment;
        });
        return;
    default: break;
    }
    int32_t day = 0, month = 0, year = 0;
    SerialToDate(start, day, month, year);
    const int32_t step = TruncatedInteger(increment);
    const int32_t weekStep = TruncatedInteger(7.0 * increment);
    double serial = start;
    VisitSeriesCells(column1, row1, column2, row2, [&](int32_t c, int32_t r) {
        WCHAR text[kNameCapacity] = {};
        if (serial > 0.0 && serial <= kLastValidSerial) FormatDate(serial, WideSpan(text));
        SetCellText(c, r, WideSpan(text));
        switch (kind) {
        case kSeriesOfDays: serial += increment; break;
        case kSeriesOfWeeks: serial += weekStep; break;
        case kSeriesOfMonths:
            // Months past 2,000 years leave the calendar: the serial is 0.
            month = static_cast<int32_t>(std::clamp<int64_t>(int64_t{month} + step, -40000, 40000));
            serial = SeriesDateSerial(year, month, day);
            break;
        default:
            year = static_cast<int32_t>(std::clamp<int64_t>(int64_t{year} + step, -40000, 40000));
            serial = SeriesDateSerial(year, month, day);
            break;
        }
    });
}

void FillWithSeries(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    FixedString<kCellTextCapacity> startText;
    double value = 0.0;
    if (ParseEnteredValue(column1, row1, startText, value) <= kEnteredNothing) return;
    if (Services().RunFillSeriesDialog == nullptr) {
        ShowNotThere(ID_EDIT_FILL_SERIES);
        return;
    }
    double start = 0.0, increment = 0.0;
    int32_t kind = 0;
    if (!Services().RunFillSeriesDialog(startText.view(), start, increment, kind)) return;
    if (kind < kSeriesOfNumbers || kind > kSeriesOfYears) return;
    SetCursorKind(kHourglassCursor);
    if (!BeginCellOperation(Owner())) return;
    const int32_t values[6] = {column1, row1, column2, row2, 0, 0};
    const bool recorded = OpenUndoStep(kUndoFillBlock, values);
    BeginLongOperation(0, true);
    WriteSeries(column1, row1, column2, row2, start, increment, kind);
    EndLongOperation();
    FinishCellChanges(kRefreshData, recorded);
}

} // namespace

FillColumnSettings& FillColumnChoices() { return g_choices; }

void ResetFillColumnChoices() { g_choices = {true, true}; }

double SeriesDateSerial(int32_t year, int32_t month, int32_t day)
{
    // Whole years out of the month first, so that month lies in 1..12.
    int64_t y = year;
    int64_t m = month - 1;
    y += m >= 0 ? m / 12 : -((11 - m) / 12);
    m -= (m >= 0 ? m / 12 : -((11 - m) / 12)) * 12;
    if (y < 1801 || y > 3000) return 0.0;
    const double first = DateSerial(static_cast<int32_t>(y), static_cast<int32_t>(m + 1), 1);
    if (first <= 0.0) return 0.0;
    const double serial = first + std::clamp(day, 1, 31) - 1;
    return serial <= kLastValidSerial ? serial : 0.0;
}

void FillSelection(int32_t mode)
{
    if (mode < kFillDown || mode > kFillSeries) return;
    if (Services().GetSelection == nullptr) return;
    int32_t kind = -1, column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    if (!Services().GetSelection(kind, column1, row1, column2, row2)) return;
    if (column1 > column2) std::swap(column1, column2);
    if (row1 > row2) std::swap(row1, row2);
    column1 = std::clamp(column1, 0, kLastColumn);
    column2 = std::clamp(column2, 0, kLastColumn);
    row1 = std::clamp(row1, 0, kLastRow);
    row2 = std::clamp(row2, 0, kLastRow);
    if (column1 == column2 && row1 == row2) return;
    if (mode == kFillDown && row1 == row2) return;
    if (mode == kFillRight && column1 == column2) return;

    UpdateUsedExtent();
    if (kind == kSelectionOfColumns) row2 = std::max(row1, std::min(row2, LastUsedRow));
    if (kind == kSelectionOfRows) column2 = std::max(column1, std::min(column2, LastUsedColumn));

    if (mode == kFillSeries) {
        FillWithSeries(column1, row1, column2, row2);
        return;
    }
    SetCursorKind(kHourglassCursor);
    if (!BeginCellOperation(Owner())) return;
    const int32_t values[6] = {column1, row1, column2, row2, 0, 0};
    const bool recorded = OpenUndoStep(kUndoFillBlock, values);
    BeginLongOperation(0, true);
    if (mode == kFillDown) {
        FillDown(column1, row1, column2, row2);
    } else {
        FillRight(column1, row1, column2, row2);
    }
    EndLongOperation();
    FinishCellChanges(kRefreshData, recorded);
}

void FillColumnCommand(HWND)
{
    ClearMathError();
    if (Services().RunFillColumnDialog == nullptr) {
        ShowNotThere(kFillColumnCommandId);
        return;
    }
    int32_t column = CurrentColumn();
    UpdateUsedExtent();
    int32_t firstRow = 1;
    int32_t lastRow = std::max(LastUsedRow, 1);
    WCHAR formula[kNameCapacity] = {};
    GetColumnFillFormula(column, WideSpan(formula));
    FillColumnSettings choices = g_choices;
    if (!Services().RunFillColumnDialog(column, firstRow, lastRow, WideSpan(formula), choices.valuesOnly,
                                        choices.emptyOnly))
        return;
    g_choices = choices;
    formula[kNameCapacity - 1] = 0;
    if (column < 0 || column > kLastColumn) return;
    firstRow = std::clamp(firstRow, 1, kLastRow);
    lastRow = std::clamp(lastRow, 1, kLastRow);
    if (firstRow > lastRow) std::swap(firstRow, lastRow);

    // Compiled once, for the formulas and as the check of the values: a
    // formula that does not compile would otherwise be stored in every row
    // as its literal text (or, as values, empty every cell). Nothing is
    // written then; the user reads the compiler's message.
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (!CompileFormula(0, column, firstRow, WideView(formula), code, kFormulaCodeCapacity, length) ||
        length > kCellCodeMax) {
        WCHAR marked[2 * kNameCapacity] = {};
        WCHAR description[kNameCapacity] = {};
        FormatExpressionError(WideView(formula), WideSpan(marked), WideSpan(description));
        ShowWarningText(Owner(), WideView(description));
        return;
    }

    SetCursorKind(kHourglassCursor);
    if (!BeginCellOperation(Owner())) return;
    const int32_t none[6] = {};
    bool record = UndoJournal().RecordUndoStep(kUndoFillColumnCells, none);
    FixedString<kNameCapacity> earlierFormula;
    GetColumnFillFormula(column, earlierFormula);
    SetColumnFillFormula(column, WideView(formula));
    BeginLongOperation(0, true);
    ValueBlocks blocks(column, code, length, choices.valuesOnly);
    NumberCellWriter numbers(column);
    // The shown numbers of consecutive rows on one slot block, kept back
    // and stored at once; stored before anything else is done with the
    // column or the sheet, so that every row is written in its turn as far
    // as anything else can tell.
    ShownRun run;
    auto store = [&run, &numbers] {
        if (run.count > 0) numbers.PutTypedNumbers(run.firstRow, run.count, run.values, run.decimals);
        run.count = 0;
    };
    for (int32_t r = firstRow; r <= lastRow && !CellsNotStored; ++r) {
        // The rows of a slot block that the blocks show at once, up to the
        // next poll, kept back together; the rows' effects that are the
        // same for each are left once, for the last of them, before a poll
        // or a store can tell. A row that polls takes its own way: what
        // the poll serves may change what a block computed then reads.
        const uint32_t shownRows =
            choices.valuesOnly && !choices.emptyOnly && !PollThrottleStepPolls() && numbers.TakesTypedNumber(r)
                ? blocks.ShownRows(r, static_cast<uint32_t>(RowsOnSlotBlock(r, lastRow)))
                : 0;
        if (shownRows > 0) {
            if (run.count > 0 && r != run.firstRow + static_cast<int32_t>(run.count)) store();
            if (run.count == 0) run.firstRow = r;
            const int32_t end = r + static_cast<int32_t>(shownRows);
            int32_t k = r;
            for (; k < end && (k == r || !PollThrottleStepPolls()); ++k) {
                PollThrottleStep();
                if (record && !UndoJournal().RecordCellForUndo(column, k)) {
                    UndoJournal().RecordUndoStep(kUndoReset, none);
                    record = false;
                }
                blocks.Take(k);
                run.values[run.count] = blocks.ShownAt(k);
                run.decimals[run.count++] = blocks.DecimalsAt(k);
            }
            blocks.Leave(k - 1);
            if ((k & (kCellSlotBlockRows - 1)) == 0) store();
            r = k - 1;
            continue;
        }
        if (PollThrottleStepPolls()) store();
        PollThrottleStep();
        if (choices.emptyOnly && !IsCellEmpty(column, r)) {
            store();
            FixedString<kCellTextCapacity> present;
            uint16_t attributes = 0;
            GetCellText(column, r, present, attributes);
            // A formula's text may have run a script.
            numbers.Forget();
            if (present.length() > 0) continue;
        }
        if (record && !UndoJournal().RecordCellForUndo(column, r)) {
            UndoJournal().RecordUndoStep(kUndoReset, none);
            record = false;
        }
        if (!choices.valuesOnly) {
            PutCellRecord(column, r, code, length);
            continue;
        }
        double value = 0.0, shown = 0.0;
        int32_t decimals = -1;
        if (blocks.Number(r, value, shown, decimals)) {
            if (decimals >= 0 && numbers.TakesTypedNumber(r)) {
                if (run.count > 0 && r != run.firstRow + static_cast<int32_t>(run.count)) store();
                if (run.count == 0) run.firstRow = r;
                run.values[run.count] = shown;
                run.decimals[run.count++] = static_cast<uint8_t>(decimals);
                if (((r + 1) & (kCellSlotBlockRows - 1)) == 0) store();
                continue;
            }
            store();
            numbers.PutShownAutomaticNumber(r, value, shown, decimals);
            continue;
        }
        store();
        // The row's own evaluation may run a script, which may free the
        // column's slots.
        numbers.Forget();
        FixedString<kCellTextCapacity> result;
        EvaluateFormulaText(column, r, WideView(formula), result, true);
        if (VmResultKind == 0) result.units[0] = 0;
        TrimLeadingSpaces(result);
        SetCellText(column, r, result);
    }
    store();
    EndLongOperation();
    // A fill taken back leaves the column's fill formula as it was too.
    if (!FinishCellChanges(kRefreshAll, record)) SetColumnFillFormula(column, earlierFormula);
}
