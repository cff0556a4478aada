#include "app/statsupport/grouped_readers.h"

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

// One expression compiled once per read.
struct Expression {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length;
};

// A text of blanks alone is no expression: the item is not used.
bool IsUsed(WideView text)
{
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
    expression.length = 0;
    expression.code[0] = 0;
    if (!IsUsed(text)) return true;
    return CompileFormula(0, -1, -1, text, expression.code, kFormulaCodeCapacity, expression.length);
}

// A compiled text that may be empty: its code then reads as a number for
// no row, as the compiler's empty code does.
bool Accepts(int32_t row, const Expression& criterion)
{
    return EvaluateCondition(row, criterion.length, criterion.code, kFormulaCodeCapacity);
}

bool NumberOf(int32_t row, const Expression& variable, double& value)
{
    WCHAR text[kNameCapacity];
    return EvaluateNumber(row, variable.length, variable.code, kFormulaCodeCapacity, value,
                          WideSpan(text, kNameCapacity));
}

// Null for a vector number outside 1..29: the values are then not kept,
// as SetWorkValue ignores them.
double* Target(int32_t vector)
{
    return vector >= 1 && vector <= kWorkVectorCount ? GetWorkVector(vector) : nullptr;
}

void Store(double* target, int32_t index, double value)
{
    if (target != nullptr) target[index] = value;
}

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
    bool inUse = false;
    int32_t limit = kMaxCategories;
    bool overflowed = false;
};

// A caller that asks for no limit gets the table's own, which is also the
// number its message names.
int32_t EffectiveLimit(int32_t groupLimit)
{
    return groupLimit < 0 || groupLimit > kMaxCategories ? kMaxCategories : groupLimit;
}

// The category of the row's grouping value, kept as value count's group;
// on overflow the read goes on without groups.
void AssignGroup(Grouping& grouping, int32_t row, int32_t count)
{
    if (!grouping.inUse) return;
    double number = 0.0;
    WCHAR text[kNameCapacity] = {};
    const bool isNumber = EvaluateNumber(row, grouping.expression.length, grouping.expression.code,
                                         kFormulaCodeCapacity, number, WideSpan(text, kNameCapacity));
    if (!isNumber) text[kNameLength] = 0;
    const uint8_t category = FindOrAddCategory(isNumber, WideSpan(text, kNameCapacity), number);
    if (category == kCategoryTableFull || category > grouping.limit) {
        grouping.inUse = false;
        grouping.overflowed = true;
        DropCategoryCount();
        return;
    }
    WorkGroupBytes[count] = category;
}

HWND MessageOwner() { return LongOperationWindow; }

} // namespace

bool ReadVariableByGroups(WideView variable, WideView criterion, WideView grouping,
                          int32_t groupLimit, int32_t targetVector, int32_t& count,
                          int32_t& firstNonPositiveRow, int32_t& passCount, bool resetTable)
{
    Expression value, filter;
    Grouping groups;
    if (resetTable) ResetCategoryTable(grouping);
    groups.inUse = IsUsed(grouping);
    groups.limit = EffectiveLimit(groupLimit);
    AddVariableOrFilter(kVariablesList, variable);
    AddVariableOrFilter(kFiltersList, criterion);
    count = 0;
    passCount = 0;
    firstNonPositiveRow = -1;
    if (!IsUsed(variable)) return true;
    if (!Compile(variable, value) || !Compile(criterion, filter) ||
        (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* target = Target(targetVector);
    const int32_t lastRow = LastUsedRow;
    for (int32_t row = 1; row <= lastRow; ++row) {
        if (PollThrottleStep()) return false;
        if (!Accepts(row, filter)) continue;
        ++passCount;
        double x = 0.0;
        if (!NumberOf(row, value, x)) continue;
        if (count >= kMaxReadValues) continue;
        ++count;
        Store(target, count, x);
        if (firstNonPositiveRow == -1 && x <= 0.0) firstNonPositiveRow = row;
        WorkRowNumbers[count] = row;
        AssignGroup(groups, row, count);
    }
    WriteEndCopies(target, count);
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
    if (!IsUsed(x) || !IsUsed(y)) return true;
    const bool withZ = IsUsed(z);
    if (!Compile(x, codeX) || !Compile(y, codeY) || (withZ && !Compile(z, codeZ)) ||
        !Compile(criterion1, filter1) || !Compile(criterion2, filter2) ||
        (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* targetX = Target(xVector);
    double* targetY = Target(yVector);
    double* targetZ = withZ ? Target(zVector) : nullptr;
    const int32_t lastRow = LastUsedRow;
    for (int32_t row = 1; row <= lastRow; ++row) {
        if (PollThrottleStep()) return false;
        if (!Accepts(row, filter1) || !Accepts(row, filter2)) continue;
        ++passCount;
        if (count >= kMaxReadValues) continue;
        double vx = 0.0, vy = 0.0, vz = 0.0;
        if (!NumberOf(row, codeX, vx) || !NumberOf(row, codeY, vy)) continue;
        if (withZ && !NumberOf(row, codeZ, vz)) continue;
        ++count;
        Store(targetX, count, vx);
        Store(targetY, count, vy);
        Store(targetZ, count, vz);
        WorkRowNumbers[count] = row;
        AssignGroup(groups, row, count);
    }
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
    groups.inUse = IsUsed(grouping);
    const WideView texts[4] = {a, b, c, d};
    for (const WideView& text : texts) AddVariableOrFilter(kVariablesList, text);
    AddVariableOrFilter(kFiltersList, criterion);
    count = 0;
    passCount = 0;
    for (int32_t k = 0; k < 4; ++k) {
        if (!Compile(texts[k], codes[k])) return true;
    }
    if (!Compile(criterion, filter) || (groups.inUse && !Compile(grouping, groups.expression))) {
        return true;
    }
    double* targets[4] = {Target(aVector), Target(bVector), Target(cVector), Target(dVector)};
    const bool read[4] = {true, true, cVector != 0, dVector != 0};
    const int32_t lastRow = LastUsedRow;
    for (int32_t row = 1; row <= lastRow; ++row) {
        if (PollThrottleStep()) return false;
        if (!Accepts(row, filter)) continue;
        ++passCount;
        if (count >= kMaxReadValues) continue;
        double values[4] = {};
        bool numbers = true;
        for (int32_t k = 0; k < 4 && numbers; ++k) {
            if (read[k]) numbers = NumberOf(row, codes[k], values[k]);
        }
        if (!numbers) continue;
        ++count;
        for (int32_t k = 0; k < 4; ++k) {
            if (read[k]) Store(targets[k], count, values[k]);
        }
        WorkRowNumbers[count] = row;
        AssignGroup(groups, row, count);
    }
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
    const int32_t lastRow = LastUsedRow;
    for (int32_t row = 1; row <= lastRow; ++row) {
        if (PollThrottleStep()) return false;
        const bool accepted = Accepts(row, filter);
        if (accepted) ++passCount;
        if (allCount >= kMaxReadValues) continue;
        double vx = 0.0, vy = 0.0;
        const bool xNumber = NumberOf(row, codeX, vx);
        const bool yNumber = NumberOf(row, codeY, vy);
        if (!xNumber) vx = DBL_MAX;
        if (!yNumber) vy = DBL_MAX;
        const bool complete = accepted && xNumber && yNumber;
        if (complete) {
            ++count;
            Store(targetX, count, vx);
            Store(targetY, count, vy);
            WorkRowNumbers[count] = row;
        }
        ++allCount;
        Store(allX, allCount, vx);
        Store(allY, allCount, vy);
        WorkIncludedFlags[allCount] = complete ? 1 : 0;
    }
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
    if (lastRow < 1) lastRow = 1;
    // Not clamped to the used area, only to the sheet.
    if (firstColumn < 0) firstColumn = 0;
    count = 0;
    double* target = Target(targetVector);
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            if (PollThrottleStep()) return true;
            double value = 0.0;
            if (!Evaluator().RecalculateCell(false, column, row, value)) continue;
            if (count + 1 >= kMaxReadValues) return false;
            ++count;
            Store(target, count, value);
        }
    }
    return true;
}
