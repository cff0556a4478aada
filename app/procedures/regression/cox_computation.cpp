/*
 * Turns the cases that ReadCoxData left in the column store and in work vectors 1 and 2 into a
 * fitted proportional-hazards model, its survival table, the plot range and a predictor per case.
 * ComputeCoxRegression sorts the cases by time, fits the model with the full set of columns, and
 * then lets SelectForward or RemoveWeakestCoxTerm choose among them. These steps share one Run
 * through g_run, so they work only while that call has it set. A fit and the vector alpha belong
 * together: a step that saves or restores one does so with the other, because the survival table
 * is multiplied up from alpha after the selection.
 */
#include "app/procedures/regression/cox_computation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "support/memory.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// The work of one run; the selection steps reach it through g_run.
struct Run {
    CoxFitInput input{};
    CoxFitWork work{};
    std::vector<int32_t> status;
    std::vector<int32_t> position;
    // One survival factor per case in sorted order, 1 where survival does not drop. Its address is
    // handed to every fit, and the three copies below follow savedFit, bestFit and undoFit.
    std::vector<double> alpha;
    std::vector<double> savedAlpha;
    std::vector<double> bestAlpha;
    std::vector<double> undoAlpha;
    CoxFit undoFit{};
    // Not a count: 0 until a removal has to be undone, then -1, which tells SelectForward to end.
    int32_t undoCount = 0;
    // Means that the whole run is over, not that one model failed; callers of Fit test it to tell
    // the two apart.
    bool stopped = false;
};

Run* g_run = nullptr;

// All fits of a run pass through here. A false result with stopped still clear means that this set
// of columns has no fit, and the selection may skip it or go back; with stopped set, the caller
// must unwind.
bool Fit(CoxParameters& p)
{
    const bool ok = FitCoxModel(g_run->input, p.modelColumnCount, p.currentFit, g_run->work, g_run->alpha.data());
    if (p.currentFit.failure == CoxFitFailure::kUserStop) g_run->stopped = true;
    // A store that lost its values leaves no model to report, nor any
    // selection to go on with: the run ends as after a failed allocation.
    if (p.currentFit.failure == CoxFitFailure::kStoreFailed && !g_run->stopped) {
        ShowOutOfMemoryError(LongOperationWindow);
        g_run->stopped = true;
    }
    return ok;
}

void WriteTooFewCases(const CoxParameters& p)
{
    WriteNoDataModelReport(kCoxNoDataReportId, IDS_COX_REGRESSION_TITLE, p.caseCount, true,
                           ShortReportRow{WideView(p.timeName), IDS_LABEL_SURVIVAL_TIME}, &p.covariateNames[1],
                           kCoxCovariateSlots - 1, IDS_LABEL_COVARIATES,
                           ShortReportRow{WideView(p.endpointName), IDS_LABEL_ENDPOINT}, ShortReportRow{},
                           ShortReportRow{WideView(p.filterText), IDS_LABEL_FILTER}, ShortReportRow{});
}

// Mean and population standard deviation of every design column, from the
// deviations about the mean (with the correction of the mean by their own
// sum), so a covariate near 10^9 with a spread of a few units keeps it.
void TakeMeans(CoxParameters& p)
{
    const int32_t n = p.caseCount;
    const int32_t m = p.columnCount;
    std::vector<double> sum(static_cast<size_t>(m) + 1, 0.0);
    RewindColumnStore();
    for (int32_t c = 0; c < n; ++c)
        for (int32_t j = 1; j <= m; ++j) sum[static_cast<size_t>(j)] += ColumnStoreReadNext(j);
    std::vector<double> deviations(static_cast<size_t>(m) + 1, 0.0);
    std::vector<double> squares(static_cast<size_t>(m) + 1, 0.0);
    RewindColumnStore();
    for (int32_t c = 0; c < n; ++c)
        for (int32_t j = 1; j <= m; ++j) {
            const double d = ColumnStoreReadNext(j) - sum[static_cast<size_t>(j)] / n;
            // The deviations would sum to 0 in exact arithmetic; what is left is the rounding
            // error of the first mean, taken out of both the mean and the variance below.
            deviations[static_cast<size_t>(j)] += d;
            squares[static_cast<size_t>(j)] += d * d;
        }
    for (int32_t j = 1; j <= m; ++j) {
        const double shift = deviations[static_cast<size_t>(j)] / n;
        p.columnMean[j - 1] = sum[static_cast<size_t>(j)] / n + shift;
        const double variance = squares[static_cast<size_t>(j)] / n - shift * shift;
        // Rounding can bring the variance of a constant column slightly below 0, so the root is
        // taken of positive values only.
        p.columnSD[j - 1] = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
}

// Adds tie marks to the status bits: bit 0 is an event, 2 marks the first event at a time and 4
// the last. It needs the sorted order, with the events at one time side by side. Times 9, 7, 7, 7,
// 5 with statuses 0, 0, 1, 1, 1 become 0, 0, 3, 5, 7; the lone event at 5 is both first and last.
void MarkTieGroups(std::vector<int32_t>& status, const std::vector<double>& time)
{
    const size_t n = status.size();
    for (size_t i = 0; i < n; ++i)
        if (status[i] == 1 && (i == 0 || (status[i - 1] & 1) == 0 || time[i - 1] != time[i])) status[i] += 2;
    // Bit 0 is tested rather than the value 1, since the first loop has already turned some events
    // into 3.
    for (size_t i = n; i-- > 0;)
        if ((status[i] & 1) && (i == n - 1 || (status[i + 1] & 1) == 0 || time[i + 1] != time[i])) status[i] += 4;
}

void IncludeAll(CoxParameters& p)
{
    for (int32_t j = 0; j < p.columnCount; ++j) {
        p.currentFit.modelColumns[j] = j;
        p.currentFit.included[j] = 1;
    }
    p.modelColumnCount = p.columnCount;
}

// Forward steps (with stepwise removals after each entry); false on a stop.
bool SelectForward(CoxParameters& p, bool stepwise)
{
    const int32_t m = p.columnCount;
    std::memset(p.currentFit.included, 0, static_cast<size_t>(m) + 2);
    p.modelColumnCount = 0;
    Run& run = *g_run;
    // Stepwise selection can enter and remove the same terms in turn, so the passes are bounded:
    // 24 for m = 5.
    for (int32_t steps = 0; p.modelColumnCount < m && steps < 4 * m + 4; ++steps) {
        CopyCoxFit(p.savedFit, p.currentFit, m);
        run.savedAlpha = run.alpha;
        // Above any p value, so it also serves as the mark that no candidate qualified.
        double best = 2.0;
        ++p.modelColumnCount;
        for (int32_t j = 0; j < m; ++j) {
            if (p.savedFit.included[j]) continue;
            p.currentFit.included[j] = 1;
            // The candidate goes into the last place and is then sorted in. With columns 0 and 4
            // in the model and candidate 2, the list becomes 0, 2, 4, and the candidate's p value
            // is found at k = 1.
            p.currentFit.modelColumns[p.modelColumnCount - 1] = j;
            if (!SortModelColumns(p.currentFit.modelColumns, p.modelColumnCount)) return false;
            const bool ok = Fit(p);
            if (run.stopped) return false;
            int32_t k = 0;
            while (p.currentFit.modelColumns[k] != j) ++k;
            const double pValue = p.currentFit.pValues[k];
            if (ok && pValue < best && pValue < p.pEnter) {
                best = pValue;
                CopyCoxFit(p.bestFit, p.currentFit, m);
                run.bestAlpha = run.alpha;
            }
            // Without going back to the saved list, the next candidate would overwrite whatever
            // the sort had moved into the last place, column 4 in the example above.
            CopyCoxFit(p.currentFit, p.savedFit, m);
            run.alpha = run.savedAlpha;
        }
        if (best == 2.0) {
            // Takes back the place reserved for a candidate; the fit itself is already the saved
            // one again.
            --p.modelColumnCount;
            return true;
        }
        CopyCoxFit(p.currentFit, p.bestFit, m);
        run.alpha = run.bestAlpha;
        if (stepwise) {
            while (RemoveWeakestCoxTerm(p)) {}
            if (run.stopped) return false;
            // The term whose removal failed would still be above p-to-remove, so a further pass
            // could meet the same failure; the model before the removal stands.
            if (run.undoCount < 0) return true;
        }
    }
    return true;
}

} // namespace

bool CompareCoxCases(void* context, uint32_t i, uint32_t j)
{
    const CoxCaseRecord* r = static_cast<const CoxCaseRecord*>(context);
    // Later times sort first, so the cases at risk at a given time are those from the start of the
    // list through that time's group.
    if (r[i].time != r[j].time) return r[i].time > r[j].time;
    return r[i].status < r[j].status;
}

void SwapCoxCases(void* context, uint32_t i, uint32_t j)
{
    CoxCaseRecord* r = static_cast<CoxCaseRecord*>(context);
    const CoxCaseRecord t = r[i];
    r[i] = r[j];
    r[j] = t;
}

bool CompareModelColumns(void* context, uint32_t i, uint32_t j)
{
    const int32_t* list = static_cast<const int32_t*>(context);
    // The sort numbers its items from 1, while the list begins at element 0.
    return list[i - 1] < list[j - 1];
}

void SwapModelColumns(void* context, uint32_t i, uint32_t j)
{
    int32_t* list = static_cast<int32_t*>(context);
    const int32_t t = list[i - 1];
    list[i - 1] = list[j - 1];
    list[j - 1] = t;
}

bool SortModelColumns(int32_t* list, int32_t count)
{
    if (count < 2) return true;
    return HeapSortIndexed(static_cast<uint32_t>(count), CompareModelColumns, SwapModelColumns, list);
}

// Drops the term with the largest p value above p-to-remove and refits. The state before the
// removal is kept in undoFit and undoAlpha, because a failed refit must leave a usable model
// behind.
bool RemoveWeakestCoxTerm(CoxParameters& p)
{
    Run& run = *g_run;
    CoxFit& fit = p.currentFit;
    const int32_t m = p.columnCount;
    if (p.modelColumnCount < 1) return false;
    int32_t k = 0;
    for (int32_t i = 1; i < p.modelColumnCount; ++i)
        if (fit.pValues[i] > fit.pValues[k]) k = i;
    // Written as a negation so that a p value that is not a number also ends the selection.
    if (!(fit.pValues[k] > p.pRemove)) return false;
    CopyCoxFit(run.undoFit, fit, m);
    run.undoAlpha = run.alpha;
    const int32_t undoCount = p.modelColumnCount;
    --p.modelColumnCount;
    fit.included[fit.modelColumns[k]] = 0;
    // The last term is gone, yet the result is false, as there is nothing more to remove. No fit
    // is made here; ComputeCoxRegression fits the empty model afterwards.
    if (p.modelColumnCount == 0) return false;
    // Closes the gap and keeps the order: 0, 2, 5 without position 1 becomes 0, 5. The other
    // arrays need no shifting, since the refit fills them anew.
    for (int32_t i = k; i < p.modelColumnCount; ++i) fit.modelColumns[i] = fit.modelColumns[i + 1];
    if (Fit(p)) return true;
    if (run.stopped) return false;
    // The smaller model cannot be fitted: keep the one before and end.
    CopyCoxFit(fit, run.undoFit, m);
    run.alpha = run.undoAlpha;
    p.modelColumnCount = undoCount;
    run.undoCount = -1;
    return false;
}

double CoxProfileRisk(const CoxParameters& p, int32_t level)
{
    if (!p.curvesPerLevel) return p.meanRisk;
    const int32_t slot = p.curveFactorIndex;
    int32_t reference = -1;
    int32_t dummy = -1;
    if (p.curveFactorIsCategorical) {
        for (int32_t l = 0; l < p.curveFactorLevelCount; ++l)
            if (p.curveFactorLevels[l].isReference) reference = l;
        // The reference level has no column, so the levels above it move down by one. With
        // reference 1, levels 0, 2 and 3 use dummies 0, 1 and 2, and level 1 keeps -1 and adds
        // nothing.
        if (level != reference) dummy = level > reference ? level - 1 : level;
    }
    double lp = 0.0;
    int32_t c = 0;
    for (int32_t k = 0; k < p.modelColumnCount; ++k) {
        const int32_t j = p.currentFit.modelColumns[k];
        const double b = p.currentFit.coefficients[k];
        if (CoxColumnOfSlot(p, j + 1, slot)) {
            if (p.curveFactorIsCategorical) {
                // Counting model columns finds the right dummy only while the factor's columns are
                // all in the model and in ascending order; curvesPerLevel is set only when none of
                // them was left out.
                if (dummy >= 0 && c == dummy) lp += b;
                ++c;
            } else {
                lp += b * p.curveFactorLevels[level].value;
            }
        } else {
            lp += b * p.columnMean[j];
        }
    }
    return CappedExp(lp);
}

bool ComputeCoxRegression(CoxParameters& p)
{
    BeginLongOperation(-1, false);
    if (!ReadCoxData(p)) return false;
    p.fitFailed = 0;
    p.fitFailure = CoxFitFailure::kNone;
    ClearCoxOverflowFlag();
    // Also catches the reader's failures that return true, since they leave caseCount at 0.
    if (p.caseCount < 3) {
        WriteTooFewCases(p);
        return false;
    }
    const int32_t n = p.caseCount;
    const int32_t m = p.columnCount;
    FreeCoxFit(p.currentFit);
    FreeCoxFit(p.savedFit);
    FreeCoxFit(p.bestFit);
    Deallocate(p.columnMean);
    Deallocate(p.columnSD);
    Run run;
    if (!AllocateCoxFit(p.currentFit, m) || !AllocateCoxFit(p.savedFit, m) || !AllocateCoxFit(p.bestFit, m) ||
        !AllocateCoxFit(run.undoFit, m))
        return (FreeCoxFit(run.undoFit), false);
    if (!AllocateCoxBlock(reinterpret_cast<void**>(&p.columnMean), int64_t{sizeof(double)} * (m + 1)) ||
        !AllocateCoxBlock(reinterpret_cast<void**>(&p.columnSD), int64_t{sizeof(double)} * (m + 1)) ||
        !AllocateCoxFitWork(run.work, n, m)) {
        if (p.columnSD == nullptr) ShowOutOfMemoryError(LongOperationWindow);
        FreeCoxFit(run.undoFit);
        return false;
    }
    // Declared after run and so destroyed before it, while the members it frees still exist. The
    // returns above this point must free undoFit themselves.
    struct Release {
        Run& run;
        ~Release()
        {
            FreeCoxFit(run.undoFit);
            FreeCoxFitWork(run.work);
            g_run = nullptr;
        }
    } release{run};
    g_run = &run;

    // The cases by descending time, censored before events at one time.
    std::vector<CoxCaseRecord> cases(static_cast<size_t>(n) + 1);
    const double* times = GetWorkVector(1);
    const double* statuses = GetWorkVector(2);
    for (int32_t c = 0; c < n; ++c)
        cases[static_cast<size_t>(c) + 1] = {times[c + 1], static_cast<int32_t>(statuses[c + 1]), c};
    if (!HeapSortIndexed(static_cast<uint32_t>(n), CompareCoxCases, SwapCoxCases, cases.data())) return false;
    run.position.assign(static_cast<size_t>(n), 0);
    run.status.assign(static_cast<size_t>(n), 0);
    std::vector<double> sortedTime(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const CoxCaseRecord& r = cases[static_cast<size_t>(i) + 1];
        // The column store stays in reading order, so this maps a case to its sorted place. Times
        // read as 5, 9, 7 sort to 9, 7, 5 and give positions 2, 0, 1.
        run.position[static_cast<size_t>(r.caseNumber)] = i;
        run.status[static_cast<size_t>(i)] = r.status;
        sortedTime[static_cast<size_t>(i)] = r.time;
    }
    MarkTieGroups(run.status, sortedTime);
    TakeMeans(p);
    // Holds plain pointers into the vectors, which must not be resized from here on.
    run.input = {n, run.status.data(), run.position.data(), p.columnMean, p.columnSD};
    run.alpha.assign(static_cast<size_t>(n), 1.0);

    IncludeAll(p);
    // The full model has to be fitted even for forward selection. Its failure still returns true,
    // so that the report can give the reason.
    if (!Fit(p)) {
        p.fitFailed = 1;
        p.fitFailure = p.currentFit.failure;
        return !run.stopped;
    }
    switch (p.selectionMethod) {
    case 2:
        while (RemoveWeakestCoxTerm(p)) {}
        break;
    case 1:
    case 3:
        if (!SelectForward(p, p.selectionMethod == 3)) return false;
        break;
    default: break;
    }
    if (run.stopped) return false;
    // At this point alpha still belongs to a model that had covariates.
    if (p.modelColumnCount == 0) {
        // The baseline of the model without covariates.
        if (!Fit(p)) {
            p.fitFailed = 1;
            p.fitFailure = p.currentFit.failure;
            return !run.stopped;
        }
    }
    if (CoxOverflowFlag()) {
        p.fitFailed = 1;
        p.fitFailure = CoxFitFailure::kOverflow;
        return true;
    }

    double lpMean = 0.0;
    for (int32_t k = 0; k < p.modelColumnCount; ++k)
        lpMean += p.currentFit.coefficients[k] * p.columnMean[p.currentFit.modelColumns[k]];
    p.meanRisk = CappedExp(lpMean);
    int32_t rows = 0;
    // The same test as in the loop that fills the table, so the rows cannot outrun the allocation.
    for (int32_t i = 0; i < n; ++i)
        if (run.alpha[static_cast<size_t>(i)] < 1.0) ++rows;
    p.baselineRowCount = 0;
    Deallocate(p.baselineTable);
    p.curveFactorState = 0;
    // One column of the curve factor missing from the final model is enough to give up the curves
    // per level.
    if (p.curveFactorIndex > 0)
        for (int32_t j = 1; j <= m; ++j)
            if (CoxColumnOfSlot(p, j, p.curveFactorIndex) && !p.currentFit.included[j - 1]) p.curveFactorState = 2;
    p.curvesPerLevel = p.curveFactorIndex > 0 && p.curveFactorState == 0 && p.curveFactorLevelCount > 0;
    p.curveMin = 100.0;
    p.curveMax = 0.0;
    if (rows > 0) {
        if (!AllocateCoxBlock(reinterpret_cast<void**>(&p.baselineTable),
                              int64_t{sizeof(BaselineSurvivalRow)} * (rows + 1))) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
        // Large enough because ReadCoxData refuses a curve factor with more levels.
        double risk[kCoxMaximumCurveLevels] = {};
        const int32_t profiles = p.curvesPerLevel ? p.curveFactorLevelCount : 1;
        for (int32_t l = 0; l < profiles; ++l) risk[l] = CoxProfileRisk(p, l);
        double s = 1.0;
        // Backwards through the descending order is forwards in time. The running product s is the
        // survival at meanRisk, and dividing by meanRisk gives the baseline hazard. With factors
        // 0.9 and 0.8 and meanRisk 2, s is 0.72 and the hazard 0.164; a profile of risk 4 then
        // gets 51.84 percent, which is 0.72 squared.
        for (int32_t i = n - 1; i >= 0; --i) {
            const double factor = run.alpha[static_cast<size_t>(i)];
            s *= factor;
            if (!(factor < 1.0)) continue;
            BaselineSurvivalRow& row = p.baselineTable[p.baselineRowCount++];
            row.time = sortedTime[static_cast<size_t>(i)];
            row.survival = s;
            row.cumulativeHazard = s <= 0.0 ? kLargest : -CheckedLn(s) / p.meanRisk;
            // The row stays in the table with the largest double as its hazard, but does not widen
            // the plot range.
            if (s <= 0.0) continue;
            for (int32_t l = 0; l < profiles; ++l) {
                double v = 100.0 * CappedExp(-row.cumulativeHazard * risk[l]);
                if (p.plotHundredMinusSurvival) v = 100.0 - v;
                p.curveMin = std::min(p.curveMin, v);
                p.curveMax = std::max(p.curveMax, v);
            }
        }
    }

    // The linear predictor of every case from its raw values.
    double* lp = GetWorkVector(kCoxLinearPredictorVector);
    std::vector<double> x(static_cast<size_t>(m) + 1);
    RewindColumnStore();
    for (int32_t c = 0; c < n; ++c) {
        if (PollThrottleStep()) return false;
        for (int32_t j = 1; j <= m; ++j) x[static_cast<size_t>(j)] = ColumnStoreReadNext(j);
        double v = 0.0;
        for (int32_t k = 0; k < p.modelColumnCount; ++k)
            v += p.currentFit.coefficients[k] * x[static_cast<size_t>(p.currentFit.modelColumns[k]) + 1];
        // Stored from 1 in reading order, to stay in step with WorkRowNumbers when the link file
        // is saved.
        lp[c + 1] = v;
    }
    SaveLinkValuesFile(WideSpan(p.linkFilePath, 260), IDS_COX_REGRESSION_TITLE, WideView(u"COXPH"), n,
                       WorkRowNumbers, 0, kCoxLinearPredictorVector, false, false, 0.0);
    FixAxisRange(p.minTime, p.maxTime);
    return true;
}
