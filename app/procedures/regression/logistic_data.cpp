/*
 * Turns the worksheet rows that pass the filter into the numbered cases of a logistic or probit
 * model. ReadLogisticData empties the record, closes up the names and takes one of two paths:
 * grouped rows, whose counts are expanded into single cases, or case rows, where categorical
 * variables become 0/1 columns. Both paths number a case through AddCase and then append its
 * design values to the column store, so the store's order is the case order that the computation
 * later relies on. The graph's points are kept last, on request. A Read result separates a
 * finished reading from a refusal and from lack of memory.
 */
#include "app/procedures/regression/logistic_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/string_compare.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/regression_ids.h"
#include "support/memory.h"

namespace {

using P = LogisticParameters;

// Counts down in NewBlock; the block that brings it to 0 is refused and later ones are made
// normally, so one setting gives one failure. 0 means no fault is pending.
uint32_t g_failAllocation = 0;

// These three are indexed by accepted worksheet row, not by case, and are needed only until the
// rows are expanded. The computation later puts its residuals in 29 and its predicted values in
// 28.
constexpr int32_t kGroupDoseVector = 29;
constexpr int32_t kGroupCasesVector = 28;
constexpr int32_t kGroupResponsesVector = 27;
constexpr int32_t kPlotCountVector = 8;

// A zeroed block of count elements; nil when it cannot be had (or is
// beyond what one block may hold).
template <typename T>
T* NewBlock(T*& block, int64_t count)
{
    // Cleared first, so that a refusal below leaves nil in the record rather than an old pointer
    // that the next run would release again.
    block = nullptr;
    if (g_failAllocation != 0 && --g_failAllocation == 0) return nullptr;
    // The product is formed in 64 bits and tested before the cast, because the allocator takes a
    // 32-bit size. A count of 0 is refused too, and callers report that as lack of memory.
    const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
    if (count < 1 || bytes > INT32_MAX) return nullptr;
    if (Allocate(block, static_cast<int32_t>(bytes)) != nullptr) std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

// The out-of-memory message; the reading goes on as one without cases.
bool OutOfMemory(P& p)
{
    ShowOutOfMemoryError(LongOperationWindow);
    // Memory can also run out after cases were added, when the plot arrays are made. With the
    // count back at 0 the computation takes its branch for fewer than two cases and reads none of
    // the partly filled arrays.
    p.caseCount = 0;
    return true;
}

// The number fills the place in the message text: the worksheet row for a bad count, the case
// limit when there are too many cases.
void Warn(uint32_t id, int32_t number)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(id, WideSpan(format));
    FormatWithInt(WideSpan(message), WideView(format), number);
    ShowWarningText(LongOperationWindow, WideView(message));
}

// Slots 1..24 closed up in their order; the number of names.
int32_t CloseUpSlots(P& p)
{
    // With names in slots 1 and 3 only, the name in slot 3 moves to slot 2 and the result is 2.
    // Since k never passes slot, a move overwrites only a slot already dealt with. The readers
    // depend on this: they take names 1..k without testing for gaps.
    int32_t k = 0;
    for (int32_t slot = 1; slot <= kLogisticNameSlots; ++slot) {
        if (!IsFactorTextUsed(WideView(p.independentNames[slot]))) {
            std::memset(p.independentNames[slot], 0, sizeof p.independentNames[slot]);
            continue;
        }
        ++k;
        if (slot != k) {
            std::memcpy(p.independentNames[k], p.independentNames[slot], sizeof p.independentNames[slot]);
            std::memset(p.independentNames[slot], 0, sizeof p.independentNames[slot]);
        }
    }
    return k;
}

// ReadLogisticData starts the minimum at the largest double and the maximum at its negative, so
// the first value replaces both. Without a case the range stays inverted.
void TakeRange(P& p, double x)
{
    p.minValue = std::min(p.minValue, x);
    p.maxValue = std::max(p.maxValue, x);
}

// One case of either layout; its design values are the caller's to write.
void AddCase(P& p, int32_t row, bool outcome1)
{
    // Raised before use, so cases count from 1 and element 0 of the arrays stays unused. The
    // caller must write one value to every design column for this case before adding the next, or
    // the columns fall out of step with the outcomes.
    const int32_t c = ++p.caseCount;
    WorkRowNumbers[c] = row;
    if (outcome1) {
        // Only one of the two flags is written; the other is still 0 from the zeroed block.
        p.isOutcome1[c] = 1;
        ++p.outcome1Count;
    } else {
        p.isOutcome0[c] = 1;
        ++p.outcome0Count;
    }
    GetWorkVector(kLogisticOutcomeVector)[c] = outcome1 ? 1.0 : 0.0;
}

// Room for the m design labels and sources, the row's values and the fit's
// work matrix of rows + 1 rows.
bool AllocateDesign(P& p, int32_t m, int64_t rows)
{
    // Labels and sources are indexed from 0, so design column j has its label at j - 1. The row's
    // values and the work matrix have one place more, because place 0 belongs to the constant.
    // Blocks made before a failure stay in the record, and the next reading releases them.
    p.columnCount = m;
    return NewBlock(p.columnLabel, m) != nullptr && NewBlock(p.columnSource, m) != nullptr &&
           NewBlock(p.columnValue, int64_t{m} + 1) != nullptr &&
           NewBlock(p.caseMatrix, (rows + 1) * (int64_t{m} + 1)) != nullptr;
}

// --- grouped data ----------------------------------------------------------

enum class Read { kDone, kRefused, kNoMemory };

// Works in two passes. The first checks the rows and adds up their cases; only then is the total
// known and the arrays made, and the second pass expands each accepted row. A refusal in the first
// pass therefore comes before any case exists.
Read ReadGroupedRows(P& p, const int32_t k)
{
    (void)k;
    auto cases = std::make_unique<FactorExpression>();
    auto responses = std::make_unique<FactorExpression>();
    auto dose = std::make_unique<FactorExpression>();
    auto filter = std::make_unique<FactorExpression>();
    const bool compiled = CompileFactorExpression(WideView(p.filterText), *filter) &&
                          CompileFactorExpression(WideView(p.dependentName), *cases) &&
                          CompileFactorExpression(WideView(p.responsesName), *responses) &&
                          CompileFactorExpression(WideView(p.independentNames[1]), *dose) &&
                          IsFactorTextUsed(WideView(p.dependentName)) && IsFactorTextUsed(WideView(p.responsesName));
    // A name or filter that does not compile ends as a reading without cases, which the
    // computation answers with the no-data page.
    if (!compiled) return Read::kDone;
    double* doses = GetWorkVector(kGroupDoseVector);
    double* counts = GetWorkVector(kGroupCasesVector);
    double* hits = GetWorkVector(kGroupResponsesVector);
    // The element at 0 is a filler, so that index a means the same accepted row here and in the
    // three work vectors, which are used from 1.
    std::vector<int32_t> rows(1, 0);
    WCHAR text[kNameCapacity];
    int64_t total = 0;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter->rows.Read(first, count);
        cases->rows.Read(first, count);
        dose->rows.Read(first, count);
        responses->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return Read::kRefused;
            if (!filter->rows.Condition(i)) continue;
            double n = 0.0, x = 0.0, r = 0.0;
            // A row lacking any of the three numbers is skipped without a message; only numbers
            // that contradict each other or the limit stop the reading.
            if (!cases->rows.Number(i, n, WideSpan(text, kNameCapacity)) ||
                !dose->rows.Number(i, x, WideSpan(text, kNameCapacity)) ||
                !responses->rows.Number(i, r, WideSpan(text, kNameCapacity)))
                continue;
            const int32_t row = first + static_cast<int32_t>(i);
            // Compared before the fractions are dropped: 3.2 cases with 3.5 responses are refused,
            // although both would truncate to 3. After this test the truncated responses cannot
            // exceed the truncated cases.
            if (r > n) {
                Warn(IDS_PROBIT_RESPONSES_ABOVE_CASES, row);
                return Read::kRefused;
            }
            // A negative count would expand into more cases than the row
            // adds to the total, past the arrays made for that total.
            if (n < 0.0 || r < 0.0) {
                Warn(IDS_PROBIT_NEGATIVE_COUNT, row);
                return Read::kRefused;
            }
            // Each case takes an element of the work vectors; the count is
            // compared as a double so that no sum can wrap.
            if (std::trunc(n) > static_cast<double>(kLogisticMaxCases - total)) {
                Warn(IDS_PROBIT_TOO_MANY_CASES, kLogisticMaxCases);
                return Read::kRefused;
            }
            total += static_cast<int64_t>(std::trunc(n));
            rows.push_back(row);
            const size_t a = rows.size() - 1;
            doses[a] = x;
            counts[a] = n;
            hits[a] = r;
        }
    }
    const int32_t accepted = static_cast<int32_t>(rows.size() - 1);
    if (!AllocateDesign(p, 1, total) || NewBlock(p.isOutcome0, total + 1) == nullptr ||
        NewBlock(p.isOutcome1, total + 1) == nullptr || !OpenColumnStore(1, static_cast<int32_t>(total)))
        return Read::kNoMemory;
    CopyString(WideSpan(p.columnLabel[0], kNameCapacity), WideView(p.independentNames[1]));
    // -1 marks a column that is a variable's own value, as ReadCaseRows does for continuous
    // variables.
    p.columnSource[0] = -1;
    p.columnValue[0] = 1.0;
    double* raw = GetWorkVector(kLogisticRawDoseVector);
    for (int32_t a = 1; a <= accepted; ++a) {
        const double x = doses[a];
        const int32_t n = static_cast<int32_t>(std::trunc(counts[a]));
        const int32_t r = static_cast<int32_t>(std::trunc(hits[a]));
        // A row with 10 cases and 3 responses becomes ten cases with the same dose and row number,
        // the first three with outcome 1 and the other seven with outcome 0. A count below 1 gives
        // no case.
        for (int32_t c = 0; c < n; ++c) {
            if (PollThrottleStep()) return Read::kRefused;
            AddCase(p, rows[static_cast<size_t>(a)], c < r);
            // The raw dose is kept apart because the computation takes its logarithms from this
            // vector and writes them over design column 1.
            if (p.logDose) raw[p.caseCount] = x;
            TakeRange(p, x);
            ColumnStoreWriteNext(1, x);
        }
    }
    // One point per accepted row, in worksheet order: equal doses are not merged, and a row whose
    // count truncates to 0 still has its point.
    if (p.keepPlotData && accepted > 0) {
        p.plotX = NewRealArray(accepted);
        if (p.plotX == nullptr || NewBlock(p.plotCount, int64_t{accepted} + 2) == nullptr) return Read::kNoMemory;
        for (int32_t a = 1; a <= accepted; ++a) {
            p.plotX[a] = doses[a];
            p.plotCount[a] = static_cast<int32_t>(std::trunc(counts[a]));
        }
    }
    return Read::kDone;
}

// --- case data -------------------------------------------------------------

// A design column: a continuous variable, or one level of a categorical
// one.
struct DesignColumn {
    int32_t variable;  // 0..k-1
    int32_t level;     // -1: the variable's own value
};

// Element v of the variables belongs to name v + 1. Only those of categorical variables are
// compiled and read; continuous ones are read through their design column.
struct CaseExpressions {
    FactorExpression filter;
    FactorExpression dependent;
    FactorExpression variables[kLogisticNameSlots];
};

// The design columns in slot order; false when a categorical variable has
// no level (no data follow).
bool DescribeDesign(P& p, int32_t k, const std::vector<uint8_t>& categorical, std::vector<FactorLevel*>& levels,
                    std::vector<int32_t>& levelCounts, std::vector<DesignColumn>& design)
{
    // Counts categorical variables only and so numbers the reference labels. With one continuous
    // variable followed by two categorical ones, the categorical ones get 0 and 1.
    int32_t source = 0;
    for (int32_t v = 0; v < k; ++v) {
        if (!categorical[static_cast<size_t>(v)]) {
            design.push_back({v, -1});
            continue;
        }
        FactorLevel* l = nullptr;
        int32_t count = 0;
        GetFactorLevels(p.factors, WideView(p.independentNames[v + 1]), l, count);
        if (l == nullptr || count == 0) return false;
        levels[static_cast<size_t>(v)] = l;
        levelCounts[static_cast<size_t>(v)] = count;
        for (int32_t i = 0; i < count; ++i) {
            if (l[i].isReference) CopyString(WideSpan(p.referenceLabel[source], kNameCapacity), WideView(l[i].label));
            // The reference level gets no column, since it is the case where the variable's other
            // columns are all 0: three levels give two columns. A variable with a single level
            // keeps that one, even as the reference, so that it does not vanish from the design.
            if (!l[i].isReference || count == 1) design.push_back({v, i});
        }
        ++source;
    }
    return true;
}

Read ReadCaseRows(P& p, int32_t k)
{
    const int64_t rowCount = LastUsedRow;
    // Sized by the used rows because the number of usable ones is not known yet; a row gives at
    // most one case here.
    if (NewBlock(p.isOutcome0, rowCount + 2) == nullptr || NewBlock(p.isOutcome1, rowCount + 2) == nullptr ||
        NewBlock(p.referenceLabel, k) == nullptr)
        return Read::kNoMemory;
    std::vector<uint8_t> categorical(static_cast<size_t>(k), 0);
    InitFactorList(p.factors);
    for (int32_t v = 0; v < k; ++v) {
        const WideView name(p.independentNames[v + 1]);
        categorical[static_cast<size_t>(v)] = GetVariableSelectFlag(name) ? 1 : 0;
        if (!AddFactor(p.factors, name, categorical[static_cast<size_t>(v)] ? FactorKind::kCategorical
                                                                             : FactorKind::kContinuous))
            return Read::kRefused;
    }
    // The dependent variable joins the list as well, so that the pass over the levels also fills
    // the coding that later turns its values into outcome 0 or 1.
    if (!AddFactor(p.factors, WideView(p.dependentName), FactorKind::kCoded)) return Read::kRefused;
    if (!ReadFactorLevels(&p.dependentCoding, p.referenceIsFirst != 0, p.factors, WideView(p.filterText)))
        return Read::kRefused;

    std::vector<FactorLevel*> levels(static_cast<size_t>(k), nullptr);
    std::vector<int32_t> levelCounts(static_cast<size_t>(k), 0);
    std::vector<DesignColumn> design;
    if (!DescribeDesign(p, k, categorical, levels, levelCounts, design)) {
        p.columnCount = 0;
        return Read::kDone;
    }
    const int32_t m = static_cast<int32_t>(design.size());
    // The description of the design, two lines a column (its label and
    // its source), goes to a work file that the close deletes, and comes
    // back line by line once the arrays are had.
    FileRecord* description = CreateScratchFile(WideView(u""), true, true);
    if (description == nullptr) return Read::kNoMemory;
    for (const DesignColumn& d : design) {
        if (d.level < 0) {
            WriteTextLine(description, WideView(p.independentNames[d.variable + 1]));
            WriteInteger(description, -1);
        } else {
            WriteTextLine(description, WideView(levels[static_cast<size_t>(d.variable)][d.level].label));
            // The number of categorical variables before this one, which must agree with the
            // numbering DescribeDesign used for the reference labels.
            int32_t source = 0;
            for (int32_t v = 0; v < d.variable; ++v) source += categorical[static_cast<size_t>(v)];
            WriteInteger(description, source);
        }
        WriteLineEnd(description);
    }
    // The flag is looked at once, after the last write. From here on the work file has to be
    // closed on both ways out.
    const bool written = !description->WriteFailed;
    if (!written || !AllocateDesign(p, m, rowCount) || !OpenColumnStore(m, static_cast<int32_t>(rowCount))) {
        CloseDiskFile(description);
        return Read::kNoMemory;
    }
    SeekDiskFile(description, 0, 0);
    bool read = true;
    // Reads in the order written, label and then source; the first source that cannot be read ends
    // the loop and the reading.
    for (int32_t j = 1; j <= m && read; ++j) {
        ReadTextLine(description, WideSpan(p.columnLabel[j - 1], kNameCapacity));
        read = ReadIntegerLine(description, p.columnSource[j - 1]);
    }
    CloseDiskFile(description);
    if (!read) return Read::kNoMemory;
    // The constant's place in the row's values; the design columns fill 1..m and leave it alone.
    p.columnValue[0] = 1.0;

    // Each design column is a formula of its own, compiled once: the variable
    // for a continuous column, the level's test "(name)=value" for a dummy,
    // which gives 1 on the level's rows and 0 elsewhere. A level whose test no
    // formula can say is compared with the variable's value instead.
    if (NewBlock(p.columnCode, m) == nullptr || NewBlock(p.columnCodeInfo, m) == nullptr) return Read::kNoMemory;
    auto e = std::unique_ptr<CaseExpressions>(new (std::nothrow) CaseExpressions);
    if (!e) return Read::kNoMemory;
    bool compiled = CompileFactorExpression(WideView(p.filterText), e->filter) &&
                    CompileFactorExpression(WideView(p.dependentName), e->dependent) &&
                    IsFactorTextUsed(WideView(p.dependentName));
    // A categorical variable is read as well, so that a row without its value
    // is left out rather than taken for the reference level.
    for (int32_t v = 0; v < k && compiled; ++v)
        if (categorical[static_cast<size_t>(v)])
            compiled = CompileFactorExpression(WideView(p.independentNames[v + 1]), e->variables[v]);
    // For each column either a reader or a level to compare with is set, never both. The row loop
    // relies on this: where there is no level it uses the reader without testing it.
    std::vector<std::unique_ptr<RowBlockReader>> columns(static_cast<size_t>(m));
    std::vector<const FactorLevel*> byValue(static_cast<size_t>(m), nullptr);
    for (int32_t j = 1; j <= m && compiled; ++j) {
        const DesignColumn& d = design[static_cast<size_t>(j - 1)];
        WideView formula(p.independentNames[d.variable + 1]);
        if (d.level >= 0) {
            const FactorLevel& level = levels[static_cast<size_t>(d.variable)][d.level];
            if (level.matchByValue) {
                byValue[static_cast<size_t>(j - 1)] = &level;
                continue;
            }
            formula = WideView(level.formula);
        }
        compiled = CompileFormula(0, -1, -1, formula, p.columnCode[j - 1], kFormulaCodeCapacity, p.columnCodeInfo[j - 1]);
        auto reader = std::unique_ptr<RowBlockReader>(new (std::nothrow) RowBlockReader);
        if (!reader) return Read::kNoMemory;
        reader->Start(p.columnCodeInfo[j - 1], p.columnCode[j - 1], kFormulaCodeCapacity);
        columns[static_cast<size_t>(j - 1)] = std::move(reader);
    }
    if (!compiled) return Read::kDone;

    double* raw = GetWorkVector(kLogisticRawDoseVector);
    double* plot = GetWorkVector(kLogisticPlotVector);
    std::vector<double> values(static_cast<size_t>(k));
    std::vector<uint8_t> isNumber(static_cast<size_t>(k));
    std::vector<std::u16string> texts(static_cast<size_t>(k));
    WCHAR text[kNameCapacity];
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        // All expressions read the same block before its rows are visited, so index i means the
        // same worksheet row in each of them.
        e->filter.rows.Read(first, count);
        e->dependent.rows.Read(first, count);
        for (int32_t v = 0; v < k; ++v)
            if (categorical[static_cast<size_t>(v)]) e->variables[v].rows.Read(first, count);
        for (const auto& c : columns)
            if (c) c->Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return Read::kRefused;
            if (!e->filter.rows.Condition(i)) continue;
            double y = 0.0;
            // Emptied before each evaluation, so that text left by an earlier row or variable is
            // not taken for this one's value.
            text[0] = 0;
            const bool yNumber = e->dependent.rows.Number(i, y, WideSpan(text, kNameCapacity));
            int32_t code = 0;
            if (!CodeEvaluatedValue(&p.dependentCoding, yNumber, y, WideView(text, kNameCapacity), code)) continue;
            bool usable = true;
            // A categorical value may be a number or a text. A row is given up only when there is
            // neither, and then the remaining variables are not evaluated.
            for (int32_t v = 0; v < k && usable; ++v) {
                const size_t sv = static_cast<size_t>(v);
                if (!categorical[sv]) continue;
                text[0] = 0;
                isNumber[sv] = e->variables[v].rows.Number(i, values[sv], WideSpan(text, kNameCapacity)) ? 1 : 0;
                if (isNumber[sv]) continue;
                text[kNameLength] = 0;
                usable = text[0] != 0;
                if (usable) texts[sv] = text;
            }
            for (int32_t j = 1; j <= m && usable; ++j) {
                const size_t sj = static_cast<size_t>(j - 1);
                if (const FactorLevel* level = byValue[sj]) {
                    const size_t sv = static_cast<size_t>(design[sj].variable);
                    const bool number = isNumber[sv] != 0;
                    // For a number an empty text is passed, because the stored text may still be
                    // that of an earlier row.
                    p.columnValue[j] =
                        LevelMatches(*level, number, values[sv], WideView(number ? u"" : texts[sv].c_str())) ? 1.0
                                                                                                           : 0.0;
                    continue;
                }
                text[0] = 0;
                usable = columns[sj]->Number(i, p.columnValue[j], WideSpan(text, kNameCapacity));
            }
            // Nothing has been stored for the row up to here. One missing value leaves out the
            // whole row, and since no column has been written yet, the columns keep equal lengths.
            if (!usable) continue;
            AddCase(p, first + static_cast<int32_t>(i), code != 0);
            if (p.keepPlotData) plot[p.caseCount] = p.columnValue[1];
            // The dose the log option transforms is design column 1.
            if (p.logDose) raw[p.caseCount] = p.columnValue[1];
            for (int32_t j = 1; j <= m; ++j) {
                const double x = p.columnValue[j];
                TakeRange(p, x);
                ColumnStoreWriteNext(j, x);
            }
        }
    }
    return Read::kDone;
}

// The graph's observations of case data; false when the user stopped a
// sort, kNoMemory as a read.
Read KeepCasePlotData(P& p)
{
    const int32_t n = p.caseCount;
    if (n < 1) return Read::kDone;
    double* plot = GetWorkVector(kLogisticPlotVector);
    // Vector of the first design column's values, filled by ReadCaseRows only when plot data are
    // wanted. The sorts below lose its case order, which nothing later in the reading needs.
    if (p.isProbit) {
        if (!SortWorkVectorValuesOnly(kLogisticPlotVector, n)) return Read::kRefused;
        int32_t distinct = 0;
        // Counts the distinct doses first, to size the arrays. Sorted doses 1, 1, 2, 5, 5, 5 give
        // the three points 1, 2 and 5 with counts 2, 1 and 3.
        for (int32_t i = 1; i <= n; ++i)
            if (i == 1 || plot[i] != plot[i - 1]) ++distinct;
        p.plotX = NewRealArray(distinct);
        if (p.plotX == nullptr || NewBlock(p.plotCount, int64_t{distinct} + 2) == nullptr) return Read::kNoMemory;
        int32_t d = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (i == 1 || plot[i] != plot[i - 1]) p.plotX[++d] = plot[i];
            ++p.plotCount[d];
        }
        return Read::kDone;
    }
    // Vector 5 is the outcome the computation reads later: sort copies.
    CopyWorkVector(kLogisticOutcomeVector, kPlotCountVector, n);
    if (!SortWorkVectorPairByBoth(kPlotCountVector, kLogisticPlotVector, n)) return Read::kRefused;
    const double* outcome = GetWorkVector(kPlotCountVector);
    p.plotX = NewRealArray(n);
    if (p.plotX == nullptr || NewBlock(p.plotCount, int64_t{n} + 2) == nullptr) return Read::kNoMemory;
    // The range collected so far covers all design columns. With ages 20 to 80 in column 1 and a
    // 0/1 column beside them it would be 0 to 80; started again over the plotted values it is 20
    // to 80.
    p.minValue = std::numeric_limits<double>::max();
    p.maxValue = -p.minValue;
    for (int32_t i = 1; i <= n; ++i) {
        p.plotX[i] = plot[i];
        // Here the field holds the outcome of the single case, 0 or 1, and not a number of cases
        // as it does for probit.
        p.plotCount[i] = static_cast<int32_t>(outcome[i]);
        TakeRange(p, plot[i]);
    }
    return Read::kDone;
}

} // namespace

// Reaches only the blocks made by NewBlock; the array for plotX comes from another allocator and
// is not counted.
void FailLogisticDataAllocation(uint32_t nth)
{
    g_failAllocation = nth;
}

// False means that nothing more is to be shown. True does not promise cases: the caller has to
// look at caseCount, which is 0 for missing names, expressions that do not compile and lack of
// memory.
bool ReadLogisticData(P& p)
{
    // A record read before (a re-run) gives back what that reading made.
    Deallocate(p.caseMatrix);
    Deallocate(p.isOutcome0);
    Deallocate(p.isOutcome1);
    Deallocate(p.columnLabel);
    Deallocate(p.columnSource);
    Deallocate(p.columnValue);
    Deallocate(p.columnCode);
    Deallocate(p.columnCodeInfo);
    Deallocate(p.referenceLabel);
    Deallocate(p.plotCount);
    // Made by NewRealArray, not by NewBlock, and so released by that allocator's own function.
    if (p.plotX != nullptr) FreeRealArray(&p.plotX);
    FreeFactorList(p.factors);
    p.outcome0Count = p.outcome1Count = p.caseCount = 0;
    p.minValue = std::numeric_limits<double>::max();
    p.maxValue = -p.minValue;
    // Taken as fitted until the computation finds otherwise; it clears the flag when there are too
    // few cases, only one outcome or a failed fit.
    p.modelFitted = 1;
    // Must come before the names are used, since the lists below and both readers expect them in
    // 1..k.
    const int32_t k = CloseUpSlots(p);
    AddVariableOrFilter(kVariablesList, WideView(p.dependentName));
    for (int32_t v = 1; v <= k; ++v) AddVariableOrFilter(kVariablesList, WideView(p.independentNames[v]));
    // Provisional: AllocateDesign replaces it with the number of design columns, which differs
    // from k when categorical variables are present.
    p.columnCount = k;
    if (k == 0) return true;
    AddVariableOrFilter(kFiltersList, WideView(p.filterText));
    if (!p.caseData) AddVariableOrFilter(kVariablesList, WideView(p.responsesName));
    if (!WorkVectorsAllocated()) return OutOfMemory(p);
    const Read read = p.caseData ? ReadCaseRows(p, k) : ReadGroupedRows(p, k);
    if (read == Read::kRefused) return false;
    if (read == Read::kNoMemory) {
        // The store may already have been opened when a later block failed. After a successful
        // reading it stays open, because the computation rewinds it and reads the design from it.
        CloseColumnStore();
        return OutOfMemory(p);
    }
    if (p.caseData && p.keepPlotData) {
        const Read plot = KeepCasePlotData(p);
        if (plot == Read::kRefused) return false;
        if (plot == Read::kNoMemory) return OutOfMemory(p);
    }
    return true;
}
