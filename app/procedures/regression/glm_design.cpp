/*
 * Turns the names in the record into the design of a linear model and stores a row of column
 * values for each usable case. Building first numbers the columns (covariates, factor levels below
 * the last, interaction products), then gives each a source and passes once over the worksheet,
 * summing as it goes. Factor columns are stored effect coded, with -1 for the last level, and
 * ReadDesignRow turns them back to 0 and 1. The column store links the two steps, so the design
 * must be built before rows are read, and both take the columns in the same order.
 */
#include "app/procedures/regression/glm_design.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/string_compare.h"
#include "app/base/temp_paths.h"
#include "app/document/variables_list.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/regression_ids.h"
#include "support/memory.h"

namespace {

using P = GeneralLinearModelParameters;

// A counted array of n + 1 zeroed doubles [0..n]; nil when memory ran out.
double* NewZeroedArray(int32_t n)
{
    double* a = NewRealArray(n + 1);
    if (a != nullptr) std::memset(a, 0, sizeof(double) * static_cast<size_t>(n + 2));
    return a;
}

bool HasName(const WCHAR* name)
{
    return name[0] != 0;
}

void AddToSum(double& sum, double value)
{
    sum += value;
}

// The covariate slots 1..24 without gaps, in their order; false on a stop.
bool CloseCovariateGaps(P& p)
{
    for (int32_t slot = 1; slot < kGlmMaxCovariates; ++slot) {
        if (PollThrottleStep()) return false;
        if (HasName(p.covariateNames[slot])) continue;
        for (int32_t next = slot + 1; next <= kGlmMaxCovariates; ++next) {
            if (!HasName(p.covariateNames[next])) continue;
            // The nearest filled slot moves up, which keeps the order: A, empty, B, C gives slot 2
            // = B and then slot 3 = C. The source is emptied, or its name would be taken a second
            // time.
            std::memcpy(p.covariateNames[slot], p.covariateNames[next], sizeof p.covariateNames[slot]);
            p.covariateNames[next][0] = 0;
            break;
        }
    }
    return true;
}

// How one design column gets its value for a row.
struct ColumnSource {
    enum Kind : uint8_t { kCovariate, kLevelFormula, kLevelByValue, kInteraction } kind;
    // The expression read for the column (covariates, level formulas), or
    // the factor's (levels that no formula can name).
    FactorExpression* expression;
    // Set for both kinds of level column but read only for kLevelByValue.
    const FactorLevel* level;
};

// What the pass over the worksheet evaluates. The unique pointers own the expressions, so the
// plain pointers in sources and factorExpression stay valid while the vector grows.
struct Reading {
    FactorExpression dependent;
    FactorExpression criterion;
    std::vector<std::unique_ptr<FactorExpression>> expressions;
    std::vector<ColumnSource> sources; // [0..p], element 0 unused
    FactorExpression* factorExpression[2] = {};
    // False once a column's expression does not compile; the pass then still counts the rows that
    // meet the criterion but takes no case.
    bool compiled = true;
};

// Being in the list is what gets an expression read for each block of rows. A text that does not
// compile still yields a pointer and only clears compiled.
FactorExpression* NewExpression(Reading& r, WideView text)
{
    r.expressions.push_back(std::make_unique<FactorExpression>());
    FactorExpression* e = r.expressions.back().get();
    if (!CompileFactorExpression(text, *e)) r.compiled = false;
    return e;
}

// The row's value of a level that no formula names: 1 when the factor's
// value equals the level, 0 when not; false when the factor does not
// evaluate.
bool LevelByValue(FactorExpression& factor, uint32_t i, const FactorLevel& level, double& x)
{
    WCHAR text[kNameCapacity];
    // Emptied first, so that a failed Number with the text still empty means a row without a
    // value, and one with text means a text value.
    text[0] = 0;
    double value = 0.0;
    const bool isNumber = factor.rows.Number(i, value, WideSpan(text, kNameCapacity));
    if (!isNumber && text[0] == 0) return false;
    // A number and a text never match, and texts match without regard to case: a row holding "abc"
    // gets 1 in the column of level "ABC".
    if (isNumber)
        x = level.isNumber && value == level.value ? 1.0 : 0.0;
    else
        x = !level.isNumber && StringsEqualNoCase(WideView(text), WideView(level.text)) ? 1.0 : 0.0;
    return true;
}

void FreeDesignCodeBuffers(Reading*& r)
{
    delete r;
    r = nullptr;
}

// The columns of a factor's levels below the last (none for a factor of a
// single level, whose one column is always 1).
int32_t CodedColumns(int32_t levelCount)
{
    return levelCount > 1 ? levelCount - 1 : 0;
}

// Effect codes the stored row of factor f and adds the covariates to its
// level; the level's index.
int32_t CodeFactor(P& p, int32_t f, double* x)
{
    FactorLevel* levels = p.levels[f];
    const int32_t coded = CodedColumns(p.levelCount[f]);
    double sum = 0.0;
    // The row arrives with 1 in the column of its level and 0 in the others, so a sum of 0 means
    // the last level. Three levels are coded (1, 0), (0, 1) and (-1, -1).
    for (int32_t j = 0; j < coded; ++j) sum += x[levels[j].userIndex];
    if (coded > 0 && sum == 0.0)
        for (int32_t j = 0; j < coded; ++j) x[levels[j].userIndex] = -1.0;
    const int32_t level = StoredRowLevel(x, levels, p.levelCount[f]);
    // Covariate m is column m, so x[m] needs no lookup. The last level collects sums too, although
    // it has no column.
    for (int32_t m = 1; m <= p.covariateCount; ++m) AddToSum(levels[level].userArray[m], x[m]);
    return level;
}

void WriteTooManyColumnsPage(const P& p)
{
    WriteLimitMessageReport(0, static_cast<uint32_t>(p.titleStringId), IDS_GLM_COLUMNS_LIMIT, kGlmMaxColumns);
}

// The pass over the worksheet; false on a stop.
bool ReadCases(P& p, Reading& r)
{
    const int32_t n0 = p.columnCount;
    double* y = GetWorkVector(kGlmDependentVector);
    double* x = p.rowValues;
    const bool twoFactors = p.levels[0] != nullptr && p.levels[1] != nullptr;
    WCHAR text[kNameCapacity];
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        r.criterion.rows.Read(first, count);
        r.dependent.rows.Read(first, count);
        for (auto& e : r.expressions) e->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!r.criterion.rows.Condition(i)) continue;
            // Counted before the values are looked at: if 100 rows meet the criterion and 7 of
            // them lack a value, filteredRows ends at 100 and caseCount at 93.
            ++p.filteredRows;
            if (!r.compiled) continue;
            double value = 0.0;
            if (!r.dependent.rows.Number(i, value, WideSpan(text, kNameCapacity))) continue;
            bool usable = true;
            // Stops at the first column without a value. Apart from filteredRows only the scratch
            // row has changed so far, so a row passed over leaves nothing in the sums or the
            // store.
            for (int32_t k = 1; k <= n0 && usable; ++k) {
                const ColumnSource& s = r.sources[k];
                switch (s.kind) {
                case ColumnSource::kCovariate:
                case ColumnSource::kLevelFormula:
                    usable = s.expression->rows.Number(i, x[k], WideSpan(text, kNameCapacity));
                    break;
                case ColumnSource::kLevelByValue:
                    usable = LevelByValue(*s.expression, i, *s.level, x[k]);
                    break;
                case ColumnSource::kInteraction:
                    // The product of its main effects, set below.
                    x[k] = 0.0;
                    break;
                }
            }
            if (!usable) continue;
            // Cases count from 1, and y[n], WorkRowNumbers[n] and the n-th value of each stored
            // column belong to the same case.
            const int32_t n = ++p.caseCount;
            p.sumY += value;
            p.sumY2 += value * value;
            y[n] = value;
            WorkRowNumbers[n] = first + static_cast<int32_t>(i);
            int32_t level[2] = {0, 0};
            // The effect codes must be in place before the interaction products below, which
            // multiply them.
            for (int32_t f = 0; f < 2; ++f)
                if (p.termOf[f] != 0) level[f] = CodeFactor(p, f, x);
            if (twoFactors) {
                const int32_t l2 = p.levelCount[1];
                // The second factor runs fastest: with l2 = 3, levels 1 and 2 (counted from 0)
                // give cell 3 * 1 + 2 = 5.
                FactorLevel& cell = p.levels[2][l2 * level[0] + level[1]];
                ++cell.count;
                // These are products of effect codes, so a case in the last level of both factors
                // gets (-1) * (-1) = 1 in the interaction columns.
                if (p.hasInteraction)
                    for (int32_t a = 0; a < p.levelCount[0] - 1; ++a)
                        for (int32_t b = 0; b < l2 - 1; ++b)
                            x[p.levels[2][l2 * a + b].userIndex] =
                                x[p.levels[0][a].userIndex] * x[p.levels[1][b].userIndex];
                for (int32_t m = 1; m <= p.covariateCount; ++m) AddToSum(cell.userArray[m], x[m]);
            }
            // The sums of the evaluated values: a level column sums to its
            // cases, not to the effect codes.
            for (int32_t k = 1; k <= n0; ++k) {
                const ColumnSource& s = r.sources[k];
                double evaluated = x[k];
                // A stored -1 counts as 0 here, while covariates and interaction products are
                // summed as they stand.
                if (s.kind == ColumnSource::kLevelFormula || s.kind == ColumnSource::kLevelByValue)
                    evaluated = x[k] == 1.0 ? 1.0 : 0.0;
                AddToSum(p.columnSums[k], evaluated);
                ColumnStoreWriteNext(k, x[k]);
            }
            // covariateMeans holds plain sums when the build ends: nothing here divides by the
            // case count, and covariateSds stays 0.
            for (int32_t m = 1; m <= p.covariateCount; ++m) AddToSum(p.covariateMeans[m], x[m]);
        }
    }
    return true;
}

} // namespace

// Works on effect codes and on 0 and 1 alike, since only a 1 is looked for. No 1 means the last
// level: (-1, -1) or (0, 0) of three levels gives 2, and a factor of a single level gives 0.
int32_t StoredRowLevel(const double* rowValues, const FactorLevel* levels, int32_t levelCount)
{
    const int32_t coded = CodedColumns(levelCount);
    for (int32_t j = 0; j < coded; ++j)
        if (rowValues[levels[j].userIndex] == 1.0) return j;
    return levelCount - 1;
}

// Reads the next case in 0 and 1 coding. A call moves columns 1 to p on by one value, so the store
// must stand at its start before the first case is read. A termOf of 0 marks a factor that is not
// in the model.
void ReadDesignRow(int32_t p, double* rowValues, FactorLevel* const levelArrays[3], const int32_t termOf[3],
                   const int32_t levelCount[3], bool hasInteraction)
{
    rowValues[0] = 1.0;
    for (int32_t k = 1; k <= p; ++k) rowValues[k] = ColumnStoreReadNext(k);
    for (int32_t f = 0; f < 2; ++f) {
        if (termOf[f] == 0) continue;
        const int32_t coded = CodedColumns(levelCount[f]);
        for (int32_t j = 0; j < coded; ++j) {
            double& v = rowValues[levelArrays[f][j].userIndex];
            // Only level columns are changed, so a covariate value of -1 survives. The last level
            // becomes a row of zeros.
            if (v == -1.0) v = 0.0;
        }
    }
    if (!hasInteraction) return;
    const int32_t l2 = levelCount[1];
    // Formed again from the changed codes: for the last level of both factors the stored 1 becomes
    // 0 * 0 = 0.
    for (int32_t a = 0; a < levelCount[0] - 1; ++a)
        for (int32_t b = 0; b < l2 - 1; ++b)
            rowValues[levelArrays[2][l2 * a + b].userIndex] =
                rowValues[levelArrays[0][a].userIndex] * rowValues[levelArrays[1][b].userIndex];
}

// On entry hasInteraction is a request; once the levels are known it tells whether the interaction
// is in the model. A false return leaves in the record what was built so far, and true does not
// promise cases.
bool BuildGeneralLinearModelDesign(P& p)
{
    p.caseCount = 0;
    p.sumY = 0.0;
    p.sumY2 = 0.0;
    p.filteredRows = 0;
    // The same factor named twice is one factor: both would share one level
    // array, whose columns the second would take from the first.
    if (HasName(p.factorNames[1]) && WideView(p.factorNames[0]).view() == WideView(p.factorNames[1]).view()) {
        p.factorNames[1][0] = 0;
        p.factorCount = HasName(p.factorNames[0]) ? 1 : 0;
    }
    if (!CloseCovariateGaps(p)) return false;

    AddVariableOrFilter(1, WideView(p.dependentName));
    int32_t c = 0;
    for (int32_t slot = 1; slot <= kGlmMaxCovariates; ++slot) {
        if (PollThrottleStep()) return false;
        if (!HasName(p.covariateNames[slot])) continue;
        AddVariableOrFilter(1, WideView(p.covariateNames[slot]));
        ++c;
    }
    // With the gaps closed the c names fill slots 1 to c, so later loops index them without
    // testing for empty slots.
    p.covariateCount = c;
    if (c > 0) {
        p.covariateMeans = NewZeroedArray(c);
        p.covariateSds = NewZeroedArray(c);
        if (p.covariateMeans == nullptr || p.covariateSds == nullptr) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
    }
    AddVariableOrFilter(2, WideView(p.filterText));

    InitFactorList(p.factorList);
    if (!AddFactor(p.factorList, WideView(p.dependentName), FactorKind::kContinuous)) return false;
    for (int32_t f = 0; f < 2; ++f)
        if (!AddFactor(p.factorList, WideView(p.factorNames[f]), FactorKind::kCategorical)) return false;
    for (int32_t m = 1; m <= c; ++m)
        if (!AddFactor(p.factorList, WideView(p.covariateNames[m]), FactorKind::kContinuous)) return false;
    if (!ReadFactorLevels(nullptr, false, p.factorList, WideView(p.filterText))) return false;

    for (int32_t t = 0; t < kGlmMaxTerms; ++t) p.termDf[t] = 0;
    // Term 0 is the constant, with one degree of freedom.
    p.termDf[0] = 1;
    for (int32_t f = 0; f < 2; ++f)
        if (HasName(p.factorNames[f]))
            GetFactorLevels(p.factorList, WideView(p.factorNames[f]), p.levels[f], p.levelCount[f]);
    // The refusals before anything is built: a factor of too many levels,
    // a factor without levels (no case), a design wider than the column
    // sets.
    for (int32_t f = 0; f < 2; ++f) {
        if (!HasName(p.factorNames[f])) continue;
        if (p.levelCount[f] >= kGlmLevelLimit) {
            WriteMessageReport(0, static_cast<uint32_t>(p.titleStringId), 0, WideView(p.factorNames[f]),
                               kGlmLevelLimit);
            return false;
        }
        // A factor without levels is not a failure: the answer is true with caseCount 0. Neither
        // the row arrays nor the column store have been made then, so the count must be tested
        // before they are used.
        if (p.levels[f] == nullptr || p.levelCount[f] == 0) return true;
    }
    const bool twoFactors = HasName(p.factorNames[0]) && HasName(p.factorNames[1]);
    // A factor of a single level would leave the interaction (l1 - 1) * (l2 - 1) = 0 columns, so
    // it is dropped.
    p.hasInteraction = p.hasInteraction && twoFactors && p.levelCount[0] > 1 && p.levelCount[1] > 1;
    // Counts in advance the columns handed out below. Two covariates and factors of 3 and 4 levels
    // with their interaction take 2 + 2 + 3 + 2 * 3 = 13.
    int32_t width = c;
    for (int32_t f = 0; f < 2; ++f)
        if (HasName(p.factorNames[f])) width += std::max(1, p.levelCount[f] - 1);
    if (p.hasInteraction) width += (p.levelCount[0] - 1) * (p.levelCount[1] - 1);
    if (width > kGlmMaxColumns) {
        WriteTooManyColumnsPage(p);
        return false;
    }

    // Labels are written one line per column in column order and read back into columnLabels once
    // the number of columns is known.
    FileRecord* labels = CreateScratchFile(WideView(u""), true, true);
    if (labels == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // For failures while the scratch file is open. Arrays already hung in the record are not freed
    // here.
    auto fail = [&]() {
        CloseDiskFile(labels);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    };
    int32_t t = 0;
    int32_t column = 0;
    // Covariates come first, so covariate m is both term m and column m, which CodeFactor and
    // ReadCases rely on.
    for (int32_t m = 1; m <= c; ++m) {
        ++t;
        p.termDf[t] = 1;
        ClearColumnSet(p.termColumns[t]);
        AddToColumnSet(p.termColumns[t], ++column);
        WriteTextLine(labels, WideView(p.covariateNames[m]));
    }
    for (int32_t f = 0; f < 2; ++f) {
        if (!HasName(p.factorNames[f])) continue;
        const int32_t levelCount = p.levelCount[f];
        ++t;
        // A factor of a single level has 0 degrees of freedom although it still gets a column.
        p.termDf[t] = levelCount - 1;
        ClearColumnSet(p.termColumns[t]);
        p.termOf[f] = t;
        for (int32_t j = 0; j < levelCount; ++j) {
            FactorLevel& level = p.levels[f][j];
            if (level.userArray == nullptr) level.userArray = NewZeroedArray(c);
            if (level.userArray == nullptr) return fail();
            // The last of several levels gets index 0, meaning no column: after two covariates,
            // three levels receive 3, 4 and 0.
            if (j < levelCount - 1 || levelCount == 1) {
                level.userIndex = ++column;
                WriteTextLine(labels, WideView(level.label));
                AddToColumnSet(p.termColumns[t], column);
            } else {
                level.userIndex = 0;
            }
        }
    }
    if (twoFactors) {
        const int32_t l1 = p.levelCount[0];
        const int32_t l2 = p.levelCount[1];
        // The cells are made even without an interaction, because the pass counts cases and sums
        // covariates per cell. Zeroing them leaves userIndex 0, no column, in the cells of a last
        // level.
        p.levelCount[2] = l1 * l2;
        const int32_t bytes = static_cast<int32_t>(sizeof(FactorLevel)) * l1 * l2;
        if (Allocate(p.levels[2], bytes) == nullptr) return fail();
        std::memset(p.levels[2], 0, static_cast<size_t>(bytes));
        if (p.hasInteraction) {
            ++t;
            p.termDf[t] = (l1 - 1) * (l2 - 1);
            ClearColumnSet(p.termColumns[t]);
            p.termOf[2] = t;
            ConcatStrings(WideSpan(p.interactionName, kNameCapacity), WideView(p.factorNames[0]), WideView(u"*"));
            ConcatStrings(WideSpan(p.interactionName, kNameCapacity), WideView(p.interactionName),
                          WideView(p.factorNames[1]));
            // Of 3 by 4 levels, 2 * 3 = 6 of the 12 cells get a column.
            for (int32_t i = 0; i < l1 - 1; ++i)
                for (int32_t j = 0; j < l2 - 1; ++j) {
                    p.levels[2][l2 * i + j].userIndex = ++column;
                    std::u16string label = u"(" + std::u16string(p.levels[0][i].label) + u")*(" +
                                           std::u16string(p.levels[1][j].label) + u")";
                    WriteTextLine(labels, WideView(label));
                    AddToColumnSet(p.termColumns[t], column);
                }
        }
        for (int32_t e = 0; e < l1 * l2; ++e) {
            p.levels[2][e].userArray = NewZeroedArray(c);
            if (p.levels[2][e].userArray == nullptr) return fail();
        }
    }
    p.termCount = t;
    p.columnCount = column;
    SeekDiskFile(labels, 0, 0);

    const int32_t n0 = column;
    auto* reading = new (std::nothrow) Reading;
    p.rowValues = NewZeroedArray(n0);
    p.columnSums = NewZeroedArray(n0);
    p.columnLabels = static_cast<WCHAR(*)[kNameCapacity]>(std::calloc(static_cast<size_t>(n0 + 1), sizeof(WCHAR[kNameCapacity])));
    if (reading == nullptr || p.rowValues == nullptr || p.columnSums == nullptr || p.columnLabels == nullptr) {
        // The fail function does not know of reading, so it is freed first.
        delete reading;
        return fail();
    }
    // New elements start zeroed, so an interaction column, for which only the kind is set below,
    // has no expression and no level.
    reading->sources.resize(static_cast<size_t>(n0 + 1));
    for (int32_t k = 1; k <= n0; ++k) ReadTextLine(labels, WideSpan(p.columnLabels[k], kNameCapacity));
    CloseDiskFile(labels);

    // What each column reads: a covariate its expression, a level the
    // formula of the factor list (or the factor's value where no formula
    // can name the level); an interaction column is the product of its
    // main effects and evaluates whenever they do.
    CompileFactorExpression(WideView(p.dependentName), reading->dependent);
    CompileFactorExpression(WideView(p.filterText), reading->criterion);
    for (int32_t m = 1; m <= c; ++m)
        reading->sources[m] = {ColumnSource::kCovariate, NewExpression(*reading, WideView(p.covariateNames[m])), nullptr};
    for (int32_t f = 0; f < 2; ++f) {
        if (p.termOf[f] == 0) continue;
        for (int32_t j = 0; j < p.levelCount[f]; ++j) {
            const FactorLevel& level = p.levels[f][j];
            if (level.userIndex == 0) continue;
            ColumnSource& s = reading->sources[level.userIndex];
            s.level = &level;
            // Levels matched by value share one expression per factor, compiled at the first of
            // them, so the factor is read once per block for them.
            if (level.matchByValue) {
                if (reading->factorExpression[f] == nullptr)
                    reading->factorExpression[f] = NewExpression(*reading, WideView(p.factorNames[f]));
                s.kind = ColumnSource::kLevelByValue;
                s.expression = reading->factorExpression[f];
            } else {
                s.kind = ColumnSource::kLevelFormula;
                s.expression = NewExpression(*reading, WideView(level.formula));
            }
        }
    }
    if (p.hasInteraction)
        for (int32_t e = 0; e < p.levelCount[2]; ++e)
            if (p.levels[2][e].userIndex != 0) reading->sources[p.levels[2][e].userIndex].kind = ColumnSource::kInteraction;

    // Room is asked for as many cases as there are used rows, since the number of usable ones is
    // known only after the pass.
    if (!OpenColumnStore(n0, LastUsedRow)) {
        FreeDesignCodeBuffers(reading);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    const bool read = ReadCases(p, *reading);
    // The expressions serve only the pass, so they are released before its result is tested and a
    // stop does not leave them behind.
    FreeDesignCodeBuffers(reading);
    if (!read) return false;
    // The pass does not check its writes one by one. The store is asked once here, or an
    // incomplete design would be answered with true.
    if (ColumnStoreFailed()) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    return true;
}
