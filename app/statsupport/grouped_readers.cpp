/*
 * Turns the text of worksheet expressions into arrays of doubles whose indexes agree with the row
 * numbers and group bytes kept beside them. An expression reader hands its texts to the variable
 * and filter lists, zeroes its counters, compiles the texts, then walks the used rows in blocks:
 * every expression in use is read for the whole block before its rows are judged one by one. The
 * last reader takes a rectangle of cells instead and asks the evaluator for each. Results go to
 * shared arrays and the shared category table, so a later read writes over those of an earlier
 * one.
 */
#include "app/statsupport/grouped_readers.h"

#include <algorithm>
#include <cfloat>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// The message of the pair and four-variable readers when the groups
// overflow.

// One expression compiled once per read, and its rows read a block at a
// time: numbers from number cells through the straight-line steps, every
// other row through the machine as it comes.
struct Expression {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length;
    RowBlockReader rows;
    // Must run once code and length hold their final contents, since both are handed to the row
    // reader here.
    void Start() { rows.Start(length, code, kFormulaCodeCapacity); }
};

// The blocks of rows 1 .. lastRow.
template <typename Visit>
bool ForEachRowBlock(int32_t lastRow, Visit visit)
{
    // With a block size of B and lastRow = B + 3 the visits are (1, B) and (B + 1, 3). A lastRow
    // below 1 gives no visit and the answer true, so visit can rely on n being at least 1. The
    // 64-bit difference keeps the + 1 from overflowing.
    for (int32_t first = 1; first <= lastRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{lastRow} - first + 1));
        if (!visit(first, n)) return false;
    }
    return true;
}

// A text of blanks alone is no expression: the item is not used.
bool IsUsed(WideView text)
{
    // Only the space character counts as blank; a text holding a tab is used and goes to the
    // compiler.
    for (uint32_t i = 0, n = text.length(); i < n; ++i) {
        if (text.at(i) != u' ') return true;
    }
    return false;
}

// Empty code, which every row passes as a criterion, for an empty text;
// false when the text does not compile: its code would be the literal text
// the compiler leaves, which is no expression of the user's.
bool Compile(WideView text, Expression& expression)
{
    // The empty code is set first because an unused text skips the compiler and must still leave
    // something valid for Start.
    expression.length = 0;
    expression.code[0] = 0;
    bool compiled = true;
    if (IsUsed(text))
        compiled = CompileFormula(0, -1, -1, text, expression.code, kFormulaCodeCapacity, expression.length);
    expression.Start();
    return compiled;
}

// Row i of the block last read, as EvaluateCondition answers; an empty
// criterion accepts every row.
bool Accepts(uint32_t i, Expression& criterion)
{
    return criterion.rows.Condition(i);
}

// Row i of the block last read, as EvaluateNumber answers; an empty
// expression reads as a number for no row, as the compiler's empty code.
bool NumberOf(uint32_t i, Expression& variable, double& value)
{
    WCHAR text[kNameCapacity];
    return variable.rows.Number(i, value, WideSpan(text, kNameCapacity));
}

// Null for a vector number outside 1..29: the values are then not kept,
// as SetWorkValue ignores them.
double* Target(int32_t vector)
{
    return vector >= 1 && vector <= kWorkVectorCount ? GetWorkVector(vector) : nullptr;
}

// A null target drops the value but not the row: the callers have raised their count already, so
// counts, row numbers and groups come out the same whether or not the values are kept.
void Store(double* target, int32_t index, double value)
{
    if (target != nullptr) target[index] = value;
}

// With n = 3 and the values 5, 7, 9 in elements 1..3, element 0 becomes 5 and element 4 becomes 9.
// From n = 1,048,575 on, n + 1 is no longer below the limit and the upper copy is left out.
void WriteEndCopies(double* target, int32_t n)
{
    if (target == nullptr || n < 1) return;
    target[0] = target[1];
    if (n + 1 < kMaxReadValues) target[n + 1] = target[n];
}

// The grouping of one read: its code, the limit in effect and whether the
// groups overflowed.
struct Grouping {
    Expression expression;
    // True while rows still get a category. An overflow clears it in the middle of a read, so the
    // remaining rows and blocks neither evaluate the grouping nor touch the table.
    bool inUse = false;
    int32_t limit = kMaxCategories;
    bool overflowed = false;
};

// A caller that asks for no limit gets the table's own, which is also the
// number its message names.
int32_t EffectiveLimit(int32_t groupLimit)
{
    // A limit of -1 or one above kMaxCategories becomes kMaxCategories, while 20 stays 20 and 0
    // stays 0.
    return groupLimit < 0 || groupLimit > kMaxCategories ? kMaxCategories : groupLimit;
}

// The category of the row's grouping value, kept as value count's group;
// on overflow the read goes on without groups.
void AssignGroup(Grouping& grouping, uint32_t i, int32_t count)
{
    // The caller has already raised count for this row, so the byte lands at the same index as the
    // row's value and row number.
    if (!grouping.inUse) return;
    double number = 0.0;
    WCHAR text[kNameCapacity] = {};
    const bool isNumber = grouping.expression.rows.Number(i, number, WideSpan(text, kNameCapacity));
    // A text that fills the buffer still ends in a terminator before the table looks at it.
    if (!isNumber) text[kNameLength] = 0;
    const uint8_t category = FindOrAddCategory(isNumber, WideSpan(text, kNameCapacity), number);
    // The value enters the table before the limit is tested: with a limit of 3, the value that
    // comes back as category 4 ends the grouping, and the count is dropped so that no partial set
    // of groups is reported.
    if (category == kCategoryTableFull || category > grouping.limit) {
        grouping.inUse = false;
        grouping.overflowed = true;
        DropCategoryCount();
        return;
    }
    WorkGroupBytes[count] = category;
}

HWND MessageOwner() { return LongOperationWindow; }

// The rows of a block that the steps did whole, without groups: what the
// loop over the rows gives, each row's criterion and value taken straight,
// and the machine's state left as the last row's entries leave it. False
// when the user stopped the read.
bool TakeWholeBlock(int32_t first, uint32_t n, RowBlockReader& filter, RowBlockReader& value, double* target,
                    int32_t& count, int32_t& passCount, int32_t& firstNonPositiveRow)
{
    // Tells whether some row so far has passed the filter. The loop over single rows evaluates the
    // value only for such rows, so Settle has to know whether the value's machine would have run
    // at all.
    bool asked = false;
    for (uint32_t i = 0; i < n; ++i) {
        // Polled before the row is looked at, so on a stop the counts cover rows up to i - 1 and
        // row i has left no trace.
        if (PollThrottleStep()) {
            // The rows before this one are read: their entries' state.
            if (i > 0) {
                filter.Settle(i - 1, false);
                value.Settle(i - 1, asked);
            }
            return false;
        }
        if (!filter.Passes(i)) continue;
        ++passCount;
        asked = true;
        // Taken before the limit is tested, as the loop over single rows does. Past the limit a
        // row still raises passCount and still counts as asked, but it is not stored and cannot
        // become the first non-positive row.
        const double x = value.Value(i);
        if (count >= kMaxReadValues) continue;
        ++count;
        Store(target, count, x);
        const int32_t row = first + static_cast<int32_t>(i);
        if (firstNonPositiveRow == -1 && x <= 0.0) firstNonPositiveRow = row;
        WorkRowNumbers[count] = row;
    }
    // n is at least 1 here, so n - 1 does not wrap around.
    filter.Settle(n - 1, false);
    value.Settle(n - 1, asked);
    return true;
}

} // namespace

bool ReadVariableByGroups(WideView variable, WideView criterion, WideView grouping,
                          int32_t groupLimit, int32_t targetVector, int32_t& count,
                          int32_t& firstNonPositiveRow, int32_t& passCount, bool resetTable)
{
    Expression value, filter;
    Grouping groups;
    // Without the reset the categories of an earlier read stay, and this read's values are looked
    // up among them.
    if (resetTable) ResetCategoryTable(grouping);
    groups.inUse = IsUsed(grouping);
    groups.limit = EffectiveLimit(groupLimit);
    // Both texts are handed over before the checks below, so a read that returns early for an
    // unused or uncompilable text has still passed them to the lists.
    AddVariableOrFilter(kVariablesList, variable);
    AddVariableOrFilter(kFiltersList, criterion);
    // Zeroed ahead of the early returns, because the caller recognises a read without data by
    // these counts.
    count = 0;
    passCount = 0;
    firstNonPositiveRow = -1;
    if (!IsUsed(variable)) return true;
    if (!Compile(variable, value) || !Compile(criterion, filter) ||
        (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* target = Target(targetVector);
    const bool read = ForEachRowBlock(LastUsedRow, [&](int32_t first, uint32_t n) {
        filter.rows.Read(first, n);
        value.rows.Read(first, n);
        if (groups.inUse) groups.expression.rows.Read(first, n);
        // Groups need the grouping value row by row, so a grouped read stays on the loop below.
        // Once the groups have overflowed, inUse is false and later blocks may take the
        // whole-block path.
        if (!groups.inUse && filter.rows.Whole() && value.rows.Whole())
            return TakeWholeBlock(first, n, filter.rows, value.rows, target, count, passCount,
                                  firstNonPositiveRow);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            if (PollThrottleStep()) return false;
            if (!Accepts(i, filter)) continue;
            // Counts the rows that meet the criterion whether or not their value is a number, so
            // passCount is at least count.
            ++passCount;
            double x = 0.0;
            if (!NumberOf(i, value, x)) continue;
            if (count >= kMaxReadValues) continue;
            ++count;
            Store(target, count, x);
            if (firstNonPositiveRow == -1 && x <= 0.0) firstNonPositiveRow = row;
            // The row number is stored under the value's index, not the row's: if rows 2 and 5 are
            // the first two kept, elements 1 and 2 hold 2 and 5.
            WorkRowNumbers[count] = row;
            AssignGroup(groups, i, count);
        }
        return true;
    });
    // A stopped read leaves the values without end copies and the categories unsorted, and shows
    // no message.
    if (!read) return false;
    WriteEndCopies(target, count);
    // A sort that answers false is passed on like a stop. After an overflow inUse is false, so the
    // sort is skipped and the warning below is reached.
    if (groups.inUse && !SortCategories()) return false;
    if (groups.overflowed) WarnWithNumber(MessageOwner(), groups.limit);
    return true;
}

bool ReadVariablePairByGroups(WideView x, WideView y, WideView z, WideView criterion1,
                              WideView criterion2, WideView grouping, int32_t groupLimit,
                              int32_t xVector, int32_t yVector, int32_t zVector, int32_t& count,
                              int32_t& passCount)
{
    Expression codeX, codeY, codeZ, filter1, filter2;
    Grouping groups;
    ResetCategoryTable(grouping);
    groups.inUse = IsUsed(grouping);
    groups.limit = EffectiveLimit(groupLimit);
    AddVariableOrFilter(kVariablesList, x);
    AddVariableOrFilter(kVariablesList, y);
    AddVariableOrFilter(kVariablesList, z);
    AddVariableOrFilter(kFiltersList, criterion1);
    AddVariableOrFilter(kFiltersList, criterion2);
    count = 0;
    passCount = 0;
    // z may be left out, but x and y may not. By now the category table has been reset and the
    // counters are 0.
    if (!IsUsed(x) || !IsUsed(y)) return true;
    const bool withZ = IsUsed(z);
    if (!Compile(x, codeX) || !Compile(y, codeY) || (withZ && !Compile(z, codeZ)) ||
        !Compile(criterion1, filter1) || !Compile(criterion2, filter2) ||
        (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* targetX = Target(xVector);
    double* targetY = Target(yVector);
    // With z unused the target is null, so the vz of 0 handed to Store for each kept row goes
    // nowhere.
    double* targetZ = withZ ? Target(zVector) : nullptr;
    const bool read = ForEachRowBlock(LastUsedRow, [&](int32_t first, uint32_t n) {
        filter1.rows.Read(first, n);
        filter2.rows.Read(first, n);
        codeX.rows.Read(first, n);
        codeY.rows.Read(first, n);
        if (withZ) codeZ.rows.Read(first, n);
        if (groups.inUse) groups.expression.rows.Read(first, n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            if (PollThrottleStep()) return false;
            if (!Accepts(i, filter1) || !Accepts(i, filter2)) continue;
            ++passCount;
            // Tested before the variables are evaluated: once the vectors are full, the remaining
            // rows cost only their criteria, which passCount still needs.
            if (count >= kMaxReadValues) continue;
            double vx = 0.0, vy = 0.0, vz = 0.0;
            // y is not evaluated when x is no number, nor z when either of them fails. count moves
            // only after all of them succeed, so the vectors stay aligned.
            if (!NumberOf(i, codeX, vx) || !NumberOf(i, codeY, vy)) continue;
            if (withZ && !NumberOf(i, codeZ, vz)) continue;
            ++count;
            Store(targetX, count, vx);
            Store(targetY, count, vy);
            Store(targetZ, count, vz);
            WorkRowNumbers[count] = row;
            AssignGroup(groups, i, count);
        }
        return true;
    });
    if (!read) return false;
    WriteEndCopies(targetX, count);
    WriteEndCopies(targetY, count);
    if (groups.inUse && !SortCategories()) return false;
    if (groups.overflowed) ShowErrorMessage(MessageOwner(), kNotReadByGroupsMessage);
    return true;
}

bool ReadFourVariablesByGroups(WideView a, WideView b, WideView c, WideView d, WideView criterion,
                               WideView grouping, int32_t aVector, int32_t bVector, int32_t cVector,
                               int32_t dVector, int32_t& count, int32_t& passCount)
{
    Expression codes[4], filter;
    Grouping groups;
    ResetCategoryTable(grouping);
    // There is no limit parameter here, so groups.limit keeps its starting value of
    // kMaxCategories.
    groups.inUse = IsUsed(grouping);
    const WideView texts[4] = {a, b, c, d};
    for (const WideView& text : texts) AddVariableOrFilter(kVariablesList, text);
    AddVariableOrFilter(kFiltersList, criterion);
    count = 0;
    passCount = 0;
    for (int32_t k = 0; k < 4; ++k) {
        // A blank text compiles to empty code, which is a number for no row: a blank a or b gives
        // count 0 while passCount still counts the accepted rows. A text for c or d that fails to
        // compile ends the read even when its vector number is 0.
        if (!Compile(texts[k], codes[k])) return true;
    }
    if (!Compile(criterion, filter) || (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* targets[4] = {Target(aVector), Target(bVector), Target(cVector), Target(dVector)};
    // Only the number 0 switches c or d off. With cVector = 40 there is no target, yet c must
    // still be a number for a row to be kept.
    const bool read[4] = {true, true, cVector != 0, dVector != 0};
    const bool whole = ForEachRowBlock(LastUsedRow, [&](int32_t first, uint32_t n) {
        filter.rows.Read(first, n);
        for (int32_t k = 0; k < 4; ++k)
            if (read[k]) codes[k].rows.Read(first, n);
        if (groups.inUse) groups.expression.rows.Read(first, n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            if (PollThrottleStep()) return false;
            if (!Accepts(i, filter)) continue;
            ++passCount;
            if (count >= kMaxReadValues) continue;
            double values[4] = {};
            bool numbers = true;
            // Stops at the first variable that is no number. A variable that is switched off
            // leaves numbers true and so cannot reject a row.
            for (int32_t k = 0; k < 4 && numbers; ++k) {
                if (read[k]) numbers = NumberOf(i, codes[k], values[k]);
            }
            if (!numbers) continue;
            ++count;
            for (int32_t k = 0; k < 4; ++k) {
                if (read[k]) Store(targets[k], count, values[k]);
            }
            WorkRowNumbers[count] = row;
            AssignGroup(groups, i, count);
        }
        return true;
    });
    if (!whole) return false;
    for (int32_t k = 0; k < 4; ++k) {
        if (read[k]) WriteEndCopies(targets[k], count);
    }
    if (groups.inUse && !SortCategories()) return false;
    if (groups.overflowed) ShowErrorMessage(MessageOwner(), kNotReadByGroupsMessage);
    return true;
}

bool ReadVariablePairAllRows(WideView x, WideView y, WideView criterion, int32_t xVector,
                             int32_t yVector, int32_t allXVector, int32_t allYVector,
                             int32_t& count, int32_t& allCount, int32_t& passCount)
{
    Expression codeX, codeY, filter;
    AddVariableOrFilter(kVariablesList, x);
    AddVariableOrFilter(kVariablesList, y);
    AddVariableOrFilter(kFiltersList, criterion);
    count = 0;
    allCount = 0;
    passCount = 0;
    if (!IsUsed(x) || !IsUsed(y)) return true;
    if (!Compile(x, codeX) || !Compile(y, codeY) || !Compile(criterion, filter)) return true;
    double* targetX = Target(xVector);
    double* targetY = Target(yVector);
    double* allX = Target(allXVector);
    double* allY = Target(allYVector);
    const bool read = ForEachRowBlock(LastUsedRow, [&](int32_t first, uint32_t n) {
        filter.rows.Read(first, n);
        codeX.rows.Read(first, n);
        codeY.rows.Read(first, n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            if (PollThrottleStep()) return false;
            const bool accepted = Accepts(i, filter);
            if (accepted) ++passCount;
            // allCount grows at least as fast as count, so this one test bounds both pairs of
            // vectors. passCount is raised before it and goes on past the limit.
            if (allCount >= kMaxReadValues) continue;
            double vx = 0.0, vy = 0.0;
            // Both are evaluated even when the first is no number or the criterion fails, since
            // the all-rows vectors take an entry for each row.
            const bool xNumber = NumberOf(i, codeX, vx);
            const bool yNumber = NumberOf(i, codeY, vy);
            if (!xNumber) vx = DBL_MAX;
            if (!yNumber) vy = DBL_MAX;
            const bool complete = accepted && xNumber && yNumber;
            if (complete) {
                ++count;
                Store(targetX, count, vx);
                Store(targetY, count, vy);
                WorkRowNumbers[count] = row;
            }
            // Every row adds one entry, so the index in the all-rows vectors is the worksheet row
            // itself. If only row 2 of three accepted rows has a text for y, the flags are 1, 0,
            // 1, allCount is 3, count is 2 and WorkRowNumbers holds 1 and 3.
            ++allCount;
            Store(allX, allCount, vx);
            Store(allY, allCount, vy);
            WorkIncludedFlags[allCount] = complete ? 1 : 0;
        }
        return true;
    });
    if (!read) return false;
    WriteEndCopies(targetX, count);
    WriteEndCopies(targetY, count);
    return true;
}

bool ReadCellBlockValues(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                         int32_t targetVector, int32_t& count)
{
    if (lastColumn > LastUsedColumn) lastColumn = LastUsedColumn;
    if (lastRow > LastUsedRow) lastRow = LastUsedRow;
    if (firstRow < 1) firstRow = 1;
    // Keeps row 1 in reach when the used area has no rows. A firstRow below the used area, such as
    // 5 with a lastRow cut to 3, simply leaves the inner loop empty.
    if (lastRow < 1) lastRow = 1;
    // Not clamped to the used area, only to the sheet.
    if (firstColumn < 0) firstColumn = 0;
    count = 0;
    double* target = Target(targetVector);
    // Columns 2..3 and rows 1..2 are stored in the order (2,1), (2,2), (3,1), (3,2). No end copies
    // are written and no row numbers are kept.
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            if (PollThrottleStep()) return true;
            double value = 0.0;
            if (!Evaluator().RecalculateCell(false, column, row, value)) continue;
            // The limit is one lower than in the other readers: with 1,048,575 values kept, the
            // next numeric cell ends the read with false and count stays at 1,048,575. Cells that
            // give no number do not count towards it.
            if (count + 1 >= kMaxReadValues) return false;
            ++count;
            Store(target, count, value);
        }
    }
    return true;
}
