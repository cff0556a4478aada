/*
 * Reads the worksheet rows of a Cox regression into the column store, turning the covariates into
 * design columns, and owns the allocation and release of the parameter record. ReadCoxData first
 * settles the covariate slots and collects the factor levels, then plans the columns and compiles
 * an expression for each, and last runs through the rows in blocks. A row is stored only when its
 * filter, time, endpoint and design columns are all usable, so case k is the same row in the work
 * vectors, WorkRowNumbers and the store. The case count is set at the very end, which lets a
 * failure on the way look like an empty data set.
 */
#include "app/procedures/regression/cox_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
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
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/regression_ids.h"
#include "support/memory.h"

namespace {

constexpr int32_t kTimeVector = 1;
constexpr int32_t kStatusVector = 2;

// The block pointer is overwritten whether or not the allocation succeeds, so whatever it held
// must be released first.
template <typename T>
bool AllocateArray(T*& block, int64_t count)
{
    void* raw = nullptr;
    const bool done = AllocateCoxBlock(&raw, static_cast<int64_t>(sizeof(T)) * count);
    block = static_cast<T*>(raw);
    return done;
}

// One design column as the row pass evaluates it: its own expression (the
// covariate, or the dummy's level test), or, for a level no formula can
// say, the covariate's expression compared with the level.
struct DesignColumn {
    FactorExpression e;
    // Null when the expression's number is itself the column's value; otherwise the row's number
    // or text is compared with this level to give 1 or 0.
    const FactorLevel* byValue = nullptr;
    bool compiled = true;
};

// Moves the named covariates into the first slots in their order.
void CloseGaps(CoxParameters& p)
{
    // For each empty slot the next used one is moved down, so order is kept: empty, age, empty,
    // dose becomes age, dose. ReadCoxData relies on this when it loops over slots 1 to named.
    for (int32_t s = 1; s < kCoxCovariateSlots; ++s) {
        if (IsFactorTextUsed(WideView(p.covariateNames[s]))) continue;
        for (int32_t t = s + 1; t <= kCoxCovariateSlots; ++t) {
            if (!IsFactorTextUsed(WideView(p.covariateNames[t]))) continue;
            std::memcpy(p.covariateNames[s], p.covariateNames[t], sizeof(CoxNameSlot));
            p.covariateNames[t][0] = 0;
            break;
        }
    }
}

bool IsCategorical(const CoxParameters& p, int32_t slot)
{
    return GetVariableSelectFlag(WideView(p.covariateNames[slot]));
}

} // namespace

CoxParameters* NewCoxParameters()
{
    CoxParameters* p = nullptr;
    if (!AllocateArray(p, 1)) {
        ShowOutOfMemoryError(LongOperationWindow);
        return nullptr;
    }
    return p;
}

void ReleaseCoxParameterArrays(CoxParameters& p)
{
    CloseColumnStore();
    FreeCoxFit(p.currentFit);
    FreeCoxFit(p.savedFit);
    FreeCoxFit(p.bestFit);
    Deallocate(p.columnMean);
    Deallocate(p.columnSD);
    Deallocate(p.baselineTable);
    Deallocate(p.columnLabels);
    Deallocate(p.columnOwner);
    FreeFactorList(p.factors);
}

// The arrays go first, because their pointers live in the record. A null record is accepted.
void FreeCoxRegressionRecords(CoxParameters*& p)
{
    if (p == nullptr) return;
    ReleaseCoxParameterArrays(*p);
    Deallocate(p);
}

// Columns count from 1 here, unlike the entries of modelColumns, which count from 0; callers add
// 1. A number out of range or a missing owner table gives false.
bool CoxColumnOfSlot(const CoxParameters& p, int32_t j, int32_t s)
{
    return p.columnOwner != nullptr && j >= 1 && j <= p.columnCount && p.columnOwner[j] == s;
}

bool ReadCoxData(CoxParameters& p)
{
    // Stays 0 until the last statement. A return of true on the way thus leads to the no-data page
    // in ComputeCoxRegression, while false ends the procedure without one.
    p.caseCount = 0;
    p.curveFactorState = 0;
    p.curveFactorIndex = 0;
    p.curveFactorLevelCount = 0;
    p.curveFactorLevels = nullptr;
    p.eventCount = 0;
    const bool curveNamed = IsFactorTextUsed(WideView(p.curveFactorName));
    p.curveFactorIsCategorical = curveNamed && GetVariableSelectFlag(WideView(p.curveFactorName));
    AddVariableOrFilter(1, WideView(p.timeName));
    AddVariableOrFilter(1, WideView(p.endpointName));
    // Has to come before the loop below, since curveFactorIndex is a slot number and would go
    // stale if the names moved later.
    CloseGaps(p);
    int32_t named = 0;
    for (int32_t s = 1; s <= kCoxCovariateSlots; ++s) {
        if (!IsFactorTextUsed(WideView(p.covariateNames[s]))) continue;
        ++named;
        AddVariableOrFilter(1, WideView(p.covariateNames[s]));
        // Stays 0 when the curve factor is not among the covariates; if two slots name it, the
        // later one counts.
        if (curveNamed && StringsEqualNoCase(WideView(p.covariateNames[s]), WideView(p.curveFactorName)))
            p.curveFactorIndex = s;
    }
    p.columnCount = named;
    if (IsFactorTextUsed(WideView(p.filterText))) AddVariableOrFilter(2, WideView(p.filterText));

    FreeFactorList(p.factors);
    InitFactorList(p.factors);
    if (!AddFactor(p.factors, WideView(p.timeName), FactorKind::kContinuous)) return true;
    for (int32_t s = 1; s <= named; ++s) {
        // A continuous curve factor is also listed as categorical, so that its levels are
        // collected for the curves. It still enters the design as a single column, because the
        // plan below asks IsCategorical alone.
        const FactorKind kind =
            IsCategorical(p, s) || s == p.curveFactorIndex ? FactorKind::kCategorical : FactorKind::kContinuous;
        if (!AddFactor(p.factors, WideView(p.covariateNames[s]), kind)) return true;
    }
    if (!AddFactor(p.factors, WideView(p.endpointName), FactorKind::kCoded)) return true;
    if (!ReadFactorLevels(&p.endpointCoding, p.referenceIsFirst != 0, p.factors, WideView(p.filterText)))
        return false;

    // The curve factor's levels under the covariate slot's own spelling:
    // the match ignores case, and so must the lookup.
    if (p.curveFactorIndex > 0) {
        GetFactorLevels(p.factors, WideView(p.covariateNames[p.curveFactorIndex]), p.curveFactorLevels,
                        p.curveFactorLevelCount);
        if (p.curveFactorLevelCount > kCoxMaximumCurveLevels) {
            p.curveFactorState = 1;
            WriteMessageReport(kCoxReportId, IDS_COX_REGRESSION_TITLE, IDS_COX_REGRESSION_CURVE_LIMIT,
                               WideView(p.covariateNames[p.curveFactorIndex]), kCoxMaximumCurveLevels);
            // The page has been written, so false keeps the caller from adding another.
            return false;
        }
    }

    // The design: per column its label, its owning slot and how a row
    // gives its value.
    struct Planned {
        int32_t slot;
        const FactorLevel* level;
    };
    std::vector<Planned> plan;
    for (int32_t s = 1; s <= named; ++s) {
        if (!IsCategorical(p, s)) {
            plan.push_back({s, nullptr});
            continue;
        }
        FactorLevel* levels = nullptr;
        int32_t count = 0;
        GetFactorLevels(p.factors, WideView(p.covariateNames[s]), levels, count);
        if (levels == nullptr || count == 0) return true;
        // One dummy per level except the reference: levels A (reference), B and C give columns for
        // B and C. A factor with a single level keeps that one, as it would otherwise have no
        // column at all.
        for (int32_t l = 0; l < count; ++l)
            if (count == 1 || !levels[l].isReference) plan.push_back({s, &levels[l]});
    }
    const int32_t m = static_cast<int32_t>(plan.size());
    p.columnCount = m;
    // The design description: one line per column, its label, in a work
    // file that goes when it is closed.
    FileRecord* description = CreateScratchFile(WideView(u""), true, true);
    if (description == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return true;
    }
    for (const Planned& c : plan) {
        WriteText(description, WideView(c.level != nullptr ? c.level->label : p.covariateNames[c.slot]));
        WriteLineEnd(description);
    }
    Deallocate(p.columnLabels);
    Deallocate(p.columnOwner);
    // The write flag is tested once for all the lines, and before the seek, so a description that
    // was not fully written is not read back.
    if (description->WriteFailed || SeekDiskFile(description, 0, 0) != 0 ||
        !AllocateArray(p.columnLabels, int64_t{m} + 1) || !AllocateArray(p.columnOwner, int64_t{m} + 1)) {
        CloseDiskFile(description);
        ShowOutOfMemoryError(LongOperationWindow);
        return true;
    }
    // Every label has text, so an empty line is a line the disk lost.
    bool lost = false;
    for (int32_t j = 1; j <= m; ++j) {
        // Labels are stored from element 0, the owners below from element 1.
        ReadTextLine(description, WideSpan(p.columnLabels[j - 1], kNameCapacity));
        lost = lost || p.columnLabels[j - 1][0] == 0;
    }
    CloseDiskFile(description);
    if (lost) {
        ShowOutOfMemoryError(LongOperationWindow);
        return true;
    }
    std::vector<std::unique_ptr<DesignColumn>> columns;
    for (int32_t j = 1; j <= m; ++j) {
        const Planned& c = plan[static_cast<size_t>(j - 1)];
        p.columnOwner[j] = c.slot;
        auto d = std::make_unique<DesignColumn>();
        if (c.level != nullptr && !c.level->matchByValue) {
            d->compiled = CompileFactorExpression(WideView(c.level->formula), d->e);
        } else {
            d->byValue = c.level;
            d->compiled = CompileFactorExpression(WideView(p.covariateNames[c.slot]), d->e);
        }
        columns.push_back(std::move(d));
    }

    // The last used row bounds the number of cases, as a row gives at most one.
    if (!OpenColumnStore(m, LastUsedRow)) {
        ShowOutOfMemoryError(LongOperationWindow);
        return true;
    }
    // Reversed extremes, so that the first case replaces both. The lower one is minus max(),
    // because min() of a double is the smallest positive normal value.
    p.minTime = std::numeric_limits<double>::max();
    p.maxTime = -std::numeric_limits<double>::max();
    auto time = std::make_unique<FactorExpression>();
    auto endpoint = std::make_unique<FactorExpression>();
    auto criterion = std::make_unique<FactorExpression>();
    bool compiled = CompileFactorExpression(WideView(p.timeName), *time) &&
                    CompileFactorExpression(WideView(p.endpointName), *endpoint) &&
                    CompileFactorExpression(WideView(p.filterText), *criterion);
    for (const auto& c : columns) compiled = compiled && c->compiled;
    if (!compiled) return true;
    double* times = GetWorkVector(kTimeVector);
    double* statuses = GetWorkVector(kStatusVector);
    std::vector<double> values(static_cast<size_t>(m) + 1);
    WCHAR text[kNameCapacity];
    int32_t n = 0;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is cut at the last used row: blocks of 1000 over 2500 rows would take
        // 1000, 1000 and 500.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        // Every expression reads the same block, so index i means the same worksheet row in all of
        // them.
        criterion->rows.Read(first, count);
        time->rows.Read(first, count);
        endpoint->rows.Read(first, count);
        for (const auto& c : columns) c->e.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!criterion->rows.Condition(i)) continue;
            double t = 0.0;
            if (!time->rows.Number(i, t, WideSpan(text, kNameCapacity))) continue;
            double value = 0.0;
            // Emptied before each evaluation, because the buffer is shared and text left by an
            // earlier one could pass for this cell's.
            text[0] = 0;
            const bool isNumber = endpoint->rows.Number(i, value, WideSpan(text, kNameCapacity));
            int32_t s = 0;
            // A row whose endpoint value the coding does not accept is left out.
            if (!CodeEvaluatedValue(&p.endpointCoding, isNumber, value, WideView(text, kNameCapacity), s)) continue;
            bool usable = true;
            for (int32_t j = 1; j <= m && usable; ++j) {
                DesignColumn& c = *columns[static_cast<size_t>(j - 1)];
                double x = 0.0;
                text[0] = 0;
                const bool number = c.e.rows.Number(i, x, WideSpan(text, kNameCapacity));
                if (c.byValue != nullptr) {
                    // Neither a number nor text means that the value is missing. The row is
                    // dropped, since a 0 would count it as a case at some other level.
                    if (!number && text[0] == 0) usable = false;
                    x = LevelMatches(*c.byValue, number, x, WideView(text, kNameCapacity)) ? 1.0 : 0.0;
                } else if (!number) {
                    usable = false;
                }
                values[static_cast<size_t>(j)] = x;
            }
            if (!usable) continue;
            // Nothing of the row has been stored before this point, so a row rejected halfway
            // through its columns cannot put them out of step.
            ++n;
            WorkRowNumbers[n] = first + static_cast<int32_t>(i);
            times[n] = t;
            statuses[n] = s;
            if (s == 1) ++p.eventCount;
            for (int32_t j = 1; j <= m; ++j) ColumnStoreWriteNext(j, values[static_cast<size_t>(j)]);
            p.minTime = std::min(p.minTime, t);
            p.maxTime = std::max(p.maxTime, t);
        }
    }
    // Checked once after the pass instead of at every write; caseCount is still 0 here, so the
    // cases already written are not used.
    if (ColumnStoreFailed()) {
        ShowOutOfMemoryError(LongOperationWindow);
        return true;
    }
    p.caseCount = n;
    return true;
}
