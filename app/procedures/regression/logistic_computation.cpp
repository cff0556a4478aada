#include "app/procedures/regression/logistic_computation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/logistic_data.h"
#include "app/procedures/regression/logistic_goodness_of_fit.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = LogisticParameters;

constexpr double kNotComputed = std::numeric_limits<double>::max();
constexpr int32_t kPositiveVector = 1;
constexpr int32_t kNegativeVector = 2;
constexpr int32_t kPredictedVector = 28;
constexpr int32_t kResidualVector = 29;
// The invalid-value kind of the short reports: a value that has no
// logarithm.
constexpr int32_t kInvalidLogValue = 1;

// Set by a removal whose refit failed: the selection ends with the model
// before it.
bool g_refitFailed = false;

bool Stopped()
{
    return LongOperation.CancelRequested;
}

bool FitCurrent(P& p)
{
    return FitBinaryResponseModel(p.probitLink != 0, p.caseCount, p.modelColumnCount, p.outcome0Count,
                                  p.outcome1Count, p.caseMatrix, p.isOutcome0, p.isOutcome1, p.currentFit);
}

void WriteNoDataPage(const P& p)
{
    const ShortReportRow filter{WideView(p.filterText), IDS_LABEL_FILTER};
    if (!p.isProbit) {
        WriteNoDataModelReport(kLogisticReportId, static_cast<uint32_t>(p.titleId), p.caseCount, false,
                               ShortReportRow{WideView(p.dependentName), IDS_LABEL_DEPENDENT_VARIABLE},
                               &p.independentNames[1], kLogisticNameSlots - 1, IDS_LABEL_INDEPENDENT_VARIABLES,
                               ShortReportRow{}, ShortReportRow{}, filter, ShortReportRow{});
        return;
    }
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.independentNames[1]), IDS_LABEL_PROBIT_INDEPENDENT};
    if (p.caseData) {
        rows[1] = {WideView(p.dependentName), IDS_LABEL_PROBIT_DEPENDENT};
    } else {
        rows[1] = {WideView(p.dependentName), IDS_LABEL_NUMBER_OF_CASES_VARIABLE};
        rows[2] = {WideView(p.responsesName), IDS_LABEL_RESPONSES_VARIABLE};
    }
    WriteNoDataReport(kLogisticReportId, static_cast<uint32_t>(p.titleId), p.caseCount, false, 0, rows, filter,
                      ShortReportRow{});
}

// Design column 1 rewritten as log10 of the dose plus the offset; false
// after the invalid-value page when a dose has no logarithm.
bool TakeLogDose(P& p)
{
    // The offset follows the range of the dose alone, not of the other
    // design columns.
    const double* raw = GetWorkVector(kLogisticRawDoseVector);
    double low = raw[1], high = raw[1];
    for (int32_t i = 2; i <= p.caseCount; ++i) {
        low = std::min(low, raw[i]);
        high = std::max(high, raw[i]);
    }
    p.logOffset = low <= 0.0 ? high / 1e8 + std::fabs(low) : 0.0;
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        // A dose at or below minus the offset has no logarithm; taking it
        // as 0 would analyse it as another dose.
        if (!(raw[i] + p.logOffset > 0.0)) {
            WriteInvalidRowReportFor(kInvalidLogValue, kLogisticReportId, static_cast<uint32_t>(p.titleId),
                                     WideView(p.independentNames[1]), WideView(), WorkRowNumbers[i]);
            return false;
        }
    }
    RewindColumnStore();
    for (int32_t i = 1; i <= p.caseCount; ++i) ColumnStoreWriteNext(1, CheckedLog10(raw[i] + p.logOffset));
    return true;
}

int32_t PositionOf(const LogisticFit& fit, int32_t count, int32_t column)
{
    for (int32_t k = 1; k <= count; ++k)
        if (fit.modelColumns[k] == column) return k;
    return 0;
}

enum class Step { kGoOn, kStopped };

// Forward (and with stepwise the removals after each entry) from the
// constant-only model.
Step SelectForward(P& p, bool stepwise)
{
    const int32_t m = p.columnCount;
    for (int32_t j = 1; j <= m; ++j) p.currentFit.included[j] = 0;
    p.modelColumnCount = 0;
    // The selection starts from the constant-only model fitted, so that a
    // model no column enters shows its own constant.
    if (!FitCurrent(p)) {
        p.modelFitted = 0;
        return Stopped() ? Step::kStopped : Step::kGoOn;
    }
    g_refitFailed = false;
    // A column removed by stepwise selection may enter again; the number
    // of entries is bounded so that a cycle of the two cannot go on.
    int32_t entries = 0;
    const int32_t maxEntries = 4 * m + 4;
    while (p.modelColumnCount < m && entries < maxEntries) {
        CopyLogisticFit(p.candidateFit, p.currentFit);
        double best = 2.0;
        const int32_t count = ++p.modelColumnCount;
        for (int32_t j = 1; j <= m; ++j) {
            if (p.candidateFit.included[j]) continue;
            p.currentFit.included[j] = 1;
            p.currentFit.modelColumns[count] = j;
            std::sort(p.currentFit.modelColumns + 1, p.currentFit.modelColumns + count + 1);
            const bool fitted = FitCurrent(p);
            if (Stopped()) return Step::kStopped;
            // A candidate whose fit failed has no P value to be judged on.
            if (fitted) {
                const double pj = p.currentFit.pValues[PositionOf(p.currentFit, count, j)];
                if (pj < best && pj < p.pEnter) {
                    best = pj;
                    CopyLogisticFit(p.bestFit, p.currentFit);
                }
            }
            CopyLogisticFit(p.currentFit, p.candidateFit);
        }
        if (best == 2.0) {
            --p.modelColumnCount;
            break;
        }
        CopyLogisticFit(p.currentFit, p.bestFit);
        ++entries;
        if (stepwise) {
            while (RemoveWeakestLogisticTerm(p)) {
                if (Stopped()) return Step::kStopped;
            }
            if (Stopped()) return Step::kStopped;
            if (g_refitFailed) break;
        }
    }
    return Step::kGoOn;
}

// The per-case values, the classification table and the samples of the
// ROC curve; false on a stop.
bool ComputeCaseValues(P& p, int32_t& n1, int32_t& n0)
{
    if (!(p.classificationCutoff > 0.0 && p.classificationCutoff < 1.0)) p.classificationCutoff = 0.5;
    std::fill(&p.classification[0][0], &p.classification[0][0] + 4, 0);
    const double* b = p.currentFit.coefficients;
    const int32_t* columns = p.currentFit.modelColumns;
    double* predicted = GetWorkVector(kPredictedVector);
    double* residual = GetWorkVector(kResidualVector);
    double* positive = GetWorkVector(kPositiveVector);
    double* negative = GetWorkVector(kNegativeVector);
    n1 = n0 = 0;
    RewindColumnStore();
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        const int32_t y = p.isOutcome0[i] ? 0 : 1;
        double eta = b[0];
        for (int32_t j = 1; j <= p.modelColumnCount; ++j) eta += b[j] * ColumnStoreReadNext(columns[j]);
        const double pi = p.probitLink ? NormalCumulativeProbability(eta) : 1.0 / (1.0 + std::exp(-eta));
        residual[i] = y - pi;
        predicted[i] = pi;
        ++p.classification[y][pi > p.classificationCutoff ? 1 : 0];
        if (y == 1) positive[++n1] = pi;
        else negative[++n0] = pi;
    }
    return true;
}

bool ComputeRoc(P& p, int32_t n1, int32_t n0)
{
    // The values alone are sorted: std::sort, without the exchanges of
    // the work vectors' heap sort, then one poll.
    double* positive = GetWorkVector(kPositiveVector);
    double* negative = GetWorkVector(kNegativeVector);
    std::sort(positive + 1, positive + n1 + 1);
    std::sort(negative + 1, negative + n0 + 1);
    if (PollCancel(LongOperationWindow)) return false;
    int32_t points = 0, youdenPoint = 0;
    double youdenCriterion = 0.0, accuracyCriterion = 0.0, youdenIndex = 0.0, weightedCriterion = 0.0;
    WCHAR relation[kNameCapacity] = {};
    return ComputeRocArea(0, n1, n0, kPositiveVector, kNegativeVector, 25, 25, nullptr, nullptr, kNotComputed, points,
                          youdenPoint, p.rocArea, p.rocAreaStandardError, youdenCriterion, accuracyCriterion,
                          youdenIndex, weightedCriterion, WideSpan(relation, kNameCapacity));
}

} // namespace

bool RemoveWeakestLogisticTerm(P& p)
{
    LogisticFit& fit = p.currentFit;
    double largest = 0.0;
    int32_t position = 0;
    for (int32_t k = 1; k <= p.modelColumnCount; ++k) {
        if (std::fabs(fit.pValues[k]) > largest) {
            largest = std::fabs(fit.pValues[k]);
            position = k;
        }
    }
    if (position == 0 || !(largest > p.pRemove)) return false;
    // The model before the step, for a refit that fails.
    CopyLogisticFit(p.bestFit, fit);
    const int32_t before = p.modelColumnCount;
    fit.included[fit.modelColumns[position]] = 0;
    for (int32_t k = position; k < p.modelColumnCount; ++k) fit.modelColumns[k] = fit.modelColumns[k + 1];
    --p.modelColumnCount;
    if (!FitCurrent(p)) {
        CopyLogisticFit(fit, p.bestFit);
        p.modelColumnCount = before;
        g_refitFailed = true;
        return false;
    }
    return p.modelColumnCount > 0;
}

bool ComputeLogisticRegression(P& p)
{
    BeginLongOperation(-1, true);
    p.linkValuesPath[0] = 0;
    p.modelColumnCount = 0;
    p.hosmerLemeshowGroupCount = 0;
    p.rocArea = p.rocAreaStandardError = 0.0;
    p.logOffset = 0.0;
    std::fill(&p.classification[0][0], &p.classification[0][0] + 4, 0);
    if (!ReadLogisticData(p)) return false;
    if (p.caseCount < 2) {
        WriteNoDataPage(p);
        return false;
    }
    if (p.logDose && !TakeLogDose(p)) return false;
    p.hosmerLemeshowChiSquared = kNotComputed;
    const int32_t m = p.columnCount;
    if (p.caseCount - m - 1 <= 0 || p.outcome0Count == 0 || p.outcome1Count == 0) {
        p.modelFitted = 0;
        return true;
    }
    if (!AllocateLogisticFit(p.currentFit, m) || !AllocateLogisticFit(p.candidateFit, m) ||
        !AllocateLogisticFit(p.bestFit, m))
        return false;
    for (int32_t j = 1; j <= m; ++j) {
        p.currentFit.included[j] = 1;
        p.currentFit.modelColumns[j] = j;
    }
    p.modelColumnCount = m;
    const int32_t method = p.isProbit ? 0 : p.selectionMethod;
    // Forward and stepwise selection start from the constant alone: a full
    // model that cannot be fitted (a constant or copied column among the
    // candidates) does not keep them from the sound columns.
    const bool fromConstant = method == 1 || method == 3;
    if (!FitCurrent(p) && (Stopped() || !fromConstant)) {
        p.modelFitted = 0;
        return !Stopped();
    }
    g_refitFailed = false;
    if (method == 2) {
        while (RemoveWeakestLogisticTerm(p)) {
            if (Stopped()) return false;
        }
        if (Stopped()) return false;
    } else if (method == 1 || method == 3) {
        if (SelectForward(p, method == 3) == Step::kStopped) return false;
        if (!p.modelFitted) return true;
    }
    int32_t n1 = 0, n0 = 0;
    if (!ComputeCaseValues(p, n1, n0) || Stopped()) return false;
    if (!p.isProbit) {
        if (p.caseData)
            SaveLinkValuesFile(WideSpan(p.linkValuesPath, 260), static_cast<uint32_t>(p.titleId), WideView(u"LOGREGR"),
                               p.caseCount, WorkRowNumbers, kResidualVector, kPredictedVector, true, false, 0.0);
        if (!ComputeRoc(p, n1, n0)) return false;
        if (!ComputeHosmerLemeshowTest(p)) return false;
    } else if (!ComputeProbitDoseSummary(p)) {
        return false;
    }
    return true;
}
