/*
 * Reads the arguments of the list functions straight from the formula code and computes AUC( and
 * COUNTS( from them. Both evaluators skip one byte, then loop: read an item, use it, and go on
 * while a separator follows; a closing bracket is consumed when present. Values pass over the
 * value stack, so each evaluated item is popped before the next is read. Ranges are never put on
 * the stack: their ordered corners go to WalkRangeCells, which calls a visitor with a caller-owned
 * state for each cell. Failure is kept in the context, tested after each item and again before a
 * result is pushed.
 */
#include "app/formula/argument_lists.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/formula/machine_services.h"
#include "app/formula/value_stack.h"
#include "app/statsupport/real_arrays.h"

namespace {

constexpr uint8_t kAucOpcode = 121;
constexpr uint8_t kCountsOpcode = 80;

// Only the text is folded, and only A to Z, so the word must be given in lower case. Both lengths
// must agree: "mi" ends too early and "mins" leaves a character over, so neither equals "min".
bool EqualsIgnoringCase(WideView text, const char16_t* word)
{
    uint32_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.length()) return false;
        WCHAR c = text.at(i);
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != word[i]) return false;
    }
    return i == text.length();
}

struct CountState {
    const FormulaMachineSheet* sheet;
    int32_t count;
};

// Answers true for excluded and empty cells too, so that they leave the count alone without ending
// the walk.
bool CountCell(void* state, int32_t column, int32_t row)
{
    CountState& s = *static_cast<CountState*>(state);
    bool excluded = false;
    double value = 0.0;
    // Zeroed so that the test of text[0] sees an empty text when the evaluator writes none.
    WCHAR text[kVmTextCapacity] = {};
    const uint8_t kind = s.sheet->EvaluateCell(column, row, excluded, value, WideSpan(text, kVmTextCapacity));
    if (excluded) return true;
    if (kind == kVmNumber || kind == kVmMatrix || kind == kVmComplex ||
        (kind == kVmText && text[0] != 0))
        ++s.count;
    return true;
}

// Two corners joined by the range byte, blanks allowed around each; with
// marked the range byte is taken as there. False, nothing read past the
// first corner, when an unmarked item has no range byte behind it.
bool ReadRangeCorners(FormulaContext& context, int32_t& firstColumn, int32_t& firstRow,
                      int32_t& lastColumn, int32_t& lastRow, bool marked)
{
    SkipFillerBytes(context);
    ReadCellAddress(context, firstColumn, firstRow);
    SkipFillerBytes(context);
    if (!marked && !(context.Ok() && NextIs(context, fc::kRangeColon))) return false;
    context.reader.Byte();
    SkipFillerBytes(context);
    ReadCellAddress(context, lastColumn, lastRow);
    SkipFillerBytes(context);
    // Each axis is ordered by itself: corners (3, 2) and (1, 9) become (1, 2) and (3, 9). Without
    // this WalkRangeCells would visit nothing, as it only counts upwards.
    OrderIntPair(firstColumn, lastColumn);
    OrderIntPair(firstRow, lastRow);
    return true;
}

} // namespace

// Tells the forms apart by their leading mark, and an unmarked item by trial. isRange is already
// true when an expression item answers false, so a caller must test the returned value as well as
// the flag.
bool ReadRangeOrValueArgument(FormulaContext& context, int32_t& firstColumn, int32_t& firstRow,
                              int32_t& lastColumn, int32_t& lastRow, bool& isRange)
{
    FormulaCodeReader& r = context.reader;
    isRange = true;
    firstColumn = firstRow = lastColumn = lastRow = 0;
    if (NextIs(context, fc::kExpressionArgument)) {
        r.Byte();
        EvaluateExpression(context);
        return false;
    }
    if (NextIs(context, fc::kRangeArgument)) {
        r.Byte();
        ReadRangeCorners(context, firstColumn, firstRow, lastColumn, lastRow, true);
        return true;
    }
    SkipFillerBytes(context);
    // An item such as B3*2 begins like a range, and its first reference is consumed before the
    // missing range byte shows. The position is kept so that the whole item can be evaluated again
    // from its start.
    const uint32_t start = r.Position();
    if (ReadRangeCorners(context, firstColumn, firstRow, lastColumn, lastRow, false)) return true;
    // The trial has written the first corner only; it is cleared so that a value item reports no
    // cell.
    firstColumn = firstRow = 0;
    r.Seek(start);
    EvaluateExpression(context);
    isRange = false;
    return true;
}

// Evaluates the option, takes it off the stack as a number or a text, and maps either to 0, 1 or
// 2. The separator is required before the option is judged, which leaves the reader at the first x
// on success.
int32_t ReadAucBaselineOption(FormulaContext& context)
{
    EvaluateExpression(context);
    double number = 0.0;
    WCHAR text[kVmTextCapacity] = {};
    const bool isNumber = PopNumberAndText(number, WideSpan(text, kVmTextCapacity));
    if (!context.Ok()) return -1;
    if (!NextIs(context, fc::kSeparator)) {
        context.Fail();
        return -1;
    }
    context.reader.Byte();
    int32_t option = -1;
    if (isNumber) {
        // The fraction is dropped, so 1.9 selects 1 and -0.5 selects 0, while 3 fails. Comparing
        // as doubles first means that NaN or a huge number is never converted to an integer.
        const double whole = std::trunc(number);
        if (whole == 0.0 || whole == 1.0 || whole == 2.0) option = static_cast<int32_t>(whole);
    } else {
        const WideView t(text, kVmTextCapacity);
        if (EqualsIgnoringCase(t, u"0"))
            option = 0;
        else if (EqualsIgnoringCase(t, u"1") || EqualsIgnoringCase(t, u"first"))
            option = 1;
        else if (EqualsIgnoringCase(t, u"2") || EqualsIgnoringCase(t, u"min"))
            option = 2;
    }
    if (option < 0) context.Fail();
    return option;
}

// Both corners count: (0, 0) to (2, 4) gives 3 * 5 = 15. The sides are widened before they are
// multiplied, since the product can exceed 32 bits; unordered corners give 0.
uint64_t RangeCellCount(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    if (lastColumn < firstColumn || lastRow < firstRow) return 0;
    return static_cast<uint64_t>(lastColumn - firstColumn + 1) * static_cast<uint64_t>(lastRow - firstRow + 1);
}

bool WalkRangeCells(FormulaContext& context, int32_t firstColumn, int32_t firstRow,
                    int32_t lastColumn, int32_t lastRow, RangeCellVisitor visit, void* state)
{
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            // Polled before every cell so that a long range can be interrupted. This stop fails
            // the run, whereas a visitor's false does not, so a caller can tell them apart by
            // context.Ok().
            if (PollThrottleStep()) {
                context.Fail();
                return false;
            }
            if (!visit(state, column, row)) return false;
        }
    }
    return true;
}

// Sums the trapezoids while reading, keeping only the previous point, and takes the baseline off
// at the end. For (0, 2), (2, 4), (4, 1) the strips are 6 and 5, so option 0 gives 11; option 1
// takes off 4 * 2 and gives 3; option 2 takes off 4 * 1 and gives 7.
void ComputeAucArea(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    const int32_t option = ReadAucBaselineOption(context);
    if (option < 0) {
        FailWithZero(context);
        return;
    }
    double area = 0.0, firstX = 0.0, firstY = 0.0, lastX = 0.0, previousX = 0.0, previousY = 0.0;
    double minimumY = kMissingReal;
    int32_t pairs = 0;
    for (;;) {
        EvaluateExpression(context);
        const double x = PopNumber();
        // An x must be followed by its y, so an odd number of values fails here.
        if (!context.Ok() || !NextIs(context, fc::kSeparator)) {
            FailWithZero(context);
            return;
        }
        r.Byte();
        EvaluateExpression(context);
        const double y = PopNumber();
        if (!context.Ok()) break;
        lastX = x;
        if (y < minimumY) minimumY = y;
        if (pairs == 0) {
            firstX = x;
            firstY = y;
        } else {
            // Mean height times width, with sign: a step back in x takes area away.
            area += ((y - previousY) / 2.0 + previousY) * (x - previousX);
        }
        previousX = x;
        previousY = y;
        ++pairs;
        if (!NextIs(context, fc::kSeparator)) break;
        r.Byte();
    }
    // One point spans no width and is a failure, not an area of 0.
    if (!context.Ok() || pairs < 2) {
        FailWithZero(context);
        return;
    }
    // The step widths add up to lastX - firstX whatever the points between, so one rectangle
    // removes the baseline under the whole curve.
    if (option == 1) area -= (lastX - firstX) * firstY;
    if (option == 2) area -= (lastX - firstX) * minimumY;
    if (NextIs(context, fc::kCloseBracket)) r.Byte();
    PushNumber(area);
}

void CountNonEmptyCells(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    const FormulaMachineSheet& sheet = GetFormulaMachineSheet();
    CountState state{&sheet, 0};
    for (;;) {
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        bool isRange = false;
        const bool read = ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
        if (!context.Ok()) break;
        if (!read || !isRange) {
            VmOperand value;
            // Popped only to clear the stack; the kind of the value is not looked at.
            value.Pop();
            ++state.count;
        } else if (sheet.EvaluateCell == nullptr) {
            // Value items still count without a cell evaluator; only a range needs one.
            context.Fail();
            break;
        } else if (!WalkRangeCells(context, c1, r1, c2, r2, CountCell, &state)) {
            // CountCell never stops the walk, so a false here means that the context has failed,
            // which the test after the loop reports.
            break;
        }
        if (!NextIs(context, fc::kSeparator)) break;
        r.Byte();
    }
    if (!context.Ok()) {
        FailWithZero(context);
        return;
    }
    if (NextIs(context, fc::kCloseBracket)) r.Byte();
    PushInteger(state.count);
}

void FreeRealArrayPair(double** a, double** b)
{
    FreeRealArray(a);
    FreeRealArray(b);
}

void RegisterArgumentListFunctions()
{
    RegisterFormulaOperation(false, kAucOpcode, ComputeAucArea);
    RegisterFormulaOperation(false, kCountsOpcode, CountNonEmptyCells);
}
