/*
 * Computes two summaries of a fitted binary-response model, one over groups of predicted
 * probability and one over distinct doses. The Hosmer-Lemeshow path writes a pattern key and
 * outcome per case, sorts them with the predicted probabilities, then cuts the sorted run into
 * groups and sums them. The dose path sorts the cases by dose, collapses equal doses and works on
 * the collapsed rows. Both keep their data in shared work vectors numbered from 1 and overwrite
 * them, so vectors 5, 27, 28 and 29 no longer follow case order once sorted.
 */
#include "app/procedures/regression/logistic_goodness_of_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/work_vectors.h"

namespace {

using P = LogisticParameters;

// Stored before any grouping starts, so the early returns that succeed leave it as the mark of a
// statistic that does not exist.
constexpr double kNotComputed = std::numeric_limits<double>::max();
constexpr int32_t kDoseVector = 4;
constexpr int32_t kOutcomeVector = 5;
constexpr int32_t kDistinctDoseVector = 6;
constexpr int32_t kDoseCasesVector = 7;
constexpr int32_t kDoseResponsesVector = 8;
constexpr int32_t kWeightVector = 12;
constexpr int32_t kWorkingProbitVector = 13;
constexpr int32_t kOutcomeCopyVector = 27;
constexpr int32_t kPredictedVector = 28;
constexpr int32_t kKeyVector = 29;

// The covariate-pattern key of every case into vector 29 and its outcome
// into 27; false on a stop.
bool WriteKeys(P& p)
{
    // The first pass finds each column's range, the second needs it to scale, hence two rewinds of
    // the store. The ranges have m + 1 elements because model columns count from 1.
    const int32_t n = p.caseCount;
    const int32_t m = p.modelColumnCount;
    const int32_t* columns = p.currentFit.modelColumns;
    std::vector<double> low(static_cast<size_t>(m) + 1, std::numeric_limits<double>::max());
    std::vector<double> high(static_cast<size_t>(m) + 1, -std::numeric_limits<double>::max());
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        for (int32_t j = 1; j <= m; ++j) {
            const double x = ColumnStoreReadNext(columns[j]);
            low[static_cast<size_t>(j)] = std::min(low[static_cast<size_t>(j)], x);
            high[static_cast<size_t>(j)] = std::max(high[static_cast<size_t>(j)], x);
        }
    }
    double* key = GetWorkVector(kKeyVector);
    double* outcome = GetWorkVector(kOutcomeCopyVector);
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        double sum = 0.0;
        double weight = 1.0;
        for (int32_t j = 1; j <= m; ++j) {
            const double x = ColumnStoreReadNext(columns[j]);
            const double lo = low[static_cast<size_t>(j)], hi = high[static_cast<size_t>(j)];
            // Scales the column to 0..1 so that no column dominates the key by its units; a
            // constant column gives 0 instead of dividing by zero. With one column holding 2, 4
            // and 6, the value 4 gives s = 0.5 and the key (10 + 0.5) * 1.0123456789, about
            // 10.6296.
            const double s = hi == lo ? x - lo : (x - lo) / (hi - lo);
            weight *= kCovariateKeyBase;
            sum += (10.0 * j + s) * weight;
        }
        key[i] = sum;
        outcome[i] = p.isOutcome0[i] ? 0.0 : 1.0;
    }
    return true;
}

// Vectors 28, 29 and 27 ordered by 28, then 29: an index sort and one
// permutation, several times faster on a million cases than exchanging
// the three vectors element by element. False when the index cannot be
// had (after the out-of-memory message) or the user stopped.
bool SortByProbabilityAndKey(int32_t n)
{
    std::vector<int32_t> order;
    std::vector<double> copy;
    try {
        order.resize(static_cast<size_t>(n));
        copy.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    double* prob = GetWorkVector(kPredictedVector);
    double* key = GetWorkVector(kKeyVector);
    double* outcome = GetWorkVector(kOutcomeCopyVector);
    // The index holds case numbers from 1 while the vector itself counts from 0, so the comparison
    // can read the work vectors directly.
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return prob[a] < prob[b] || (prob[a] == prob[b] && key[a] < key[b]);
    });
    if (PollCancel(LongOperationWindow)) return false;
    // All three vectors take the same permutation, which keeps a case's probability, key and
    // outcome at one position. The copy is needed because writing in place would overwrite values
    // still to be read.
    for (double* v : {prob, key, outcome}) {
        for (int32_t i = 0; i < n; ++i) copy[static_cast<size_t>(i)] = v[order[static_cast<size_t>(i)]];
        std::copy(copy.begin(), copy.end(), v + 1);
    }
    return true;
}

} // namespace

bool ComputeHosmerLemeshowTest(P& p)
{
    p.hosmerLemeshowChiSquared = kNotComputed;
    p.hosmerLemeshowGroupCount = 0;
    const int32_t n = p.caseCount;
    if (n < 1) return true;
    if (!WriteKeys(p)) return false;
    // Ordered by probability, then key, so that the cases of one pattern
    // and probability stand together whatever the sort's stability.
    if (!SortByProbabilityAndKey(n)) return false;
    const double* prob = GetWorkVector(kPredictedVector);
    const double* key = GetWorkVector(kKeyVector);
    const double* outcome = GetWorkVector(kOutcomeCopyVector);
    // A tenth of the cases rounded to the nearest whole number, but at least 2: 47 cases give 5,
    // 12 cases give 2.
    const int32_t gs = std::max(2, static_cast<int32_t>(n / 10.0 + 0.5));
    std::vector<HosmerLemeshowGroup> groups(1, HosmerLemeshowGroup{0.0, 0.0, 0});
    for (int32_t i = 1; i <= n;) {
        int32_t end = i;
        while (end + 1 <= n && prob[end + 1] == prob[i] && key[end + 1] == key[i]) ++end;
        // The run from i to end shares one probability and one key and goes into a group as a
        // whole.
        const int32_t b = end - i + 1;
        HosmerLemeshowGroup* g = &groups.back();
        // A new group starts when the current one is full or when half the run would carry it past
        // gs. With gs = 5 and 3 cases present, a run of 4 still joins (3 + 2 = 5), making 7, while
        // a run of 6 opens a new group (3 + 3 = 6). An empty group takes a run of whatever length.
        if (g->count >= gs || (g->count >= 1 && g->count + b / 2 > gs)) {
            groups.push_back(HosmerLemeshowGroup{0.0, 0.0, 0});
            g = &groups.back();
        }
        for (int32_t c = i; c <= end; ++c) {
            g->observed += outcome[c];
            g->expected += prob[c];
            ++g->count;
        }
        i = end + 1;
    }
    // With G - 2 degrees of freedom, two groups would leave none; the group count stays 0 here.
    if (groups.size() < 3) return true;
    // Integer division: 47 cases give 2, so a last group of one case is merged, and below 20 cases
    // nothing is merged. The merge can bring the groups down to two, hence the second check.
    if (groups.back().count < n / 20) {
        HosmerLemeshowGroup last = groups.back();
        groups.pop_back();
        groups.back().observed += last.observed;
        groups.back().expected += last.expected;
        groups.back().count += last.count;
        if (groups.size() < 3) return true;
    }
    const int32_t count = static_cast<int32_t>(groups.size());
    // The count is published only once the table exists, so a failed reservation leaves it at 0.
    if (!ReserveHosmerLemeshowGroups(p, count)) return false;
    p.hosmerLemeshowGroupCount = count;
    double statistic = 0.0;
    bool defined = true;
    for (int32_t g = 1; g <= count; ++g) {
        const HosmerLemeshowGroup& group = groups[static_cast<size_t>(g - 1)];
        p.hosmerLemeshowGroups[g] = group;
        // A group whose predicted probabilities are all 0 or all 1 has no
        // variance: the statistic does not exist.
        const double variance = (1.0 - group.expected / group.count) * group.expected;
        // Written as a negation so that a NaN variance counts as undefined too. The loop goes on,
        // as the table is filled even without a statistic. For 10 cases, 4 expected and 6
        // observed, the variance is 0.6 * 4 = 2.4 and the term 4 / 2.4, about 1.67.
        if (!(variance > 0.0)) defined = false;
        else statistic += (group.observed - group.expected) * (group.observed - group.expected) / variance;
    }
    if (defined && std::isfinite(statistic)) p.hosmerLemeshowChiSquared = statistic;
    return true;
}

bool ComputeProbitDoseSummary(P& p)
{
    const int32_t n = p.caseCount;
    // Neutral values first, since each early return below leaves the remaining results as they are
    // set here.
    p.doseGroupCount = 0;
    p.sumWeights = p.sumWeightedX = p.sumWeightedY = 0.0;
    p.meanX = p.meanY = 0.0;
    p.sumSquaresX = p.sumProductsXY = p.sumSquaresY = 0.0;
    p.heterogeneityFactor = 1.0;
    if (n < 1) return true;
    double* dose = GetWorkVector(kDoseVector);
    double* outcome = GetWorkVector(kOutcomeVector);
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        dose[i] = ColumnStoreReadNext(1);
        outcome[i] = p.isOutcome0[i] ? 0.0 : 1.0;
    }
    if (!SortWorkVectorPairValuesOnly(kDoseVector, kOutcomeVector, n)) return false;
    double* x = GetWorkVector(kDistinctDoseVector);
    double* cases = GetWorkVector(kDoseCasesVector);
    double* hits = GetWorkVector(kDoseResponsesVector);
    int32_t k = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // Sorting has put equal doses side by side, so a change of value opens a new row. Doses 1,
        // 1, 2 become x = 1, 2 with cases 2, 1.
        if (i == 1 || dose[i] != dose[i - 1]) {
            ++k;
            x[k] = dose[i];
            cases[k] = hits[k] = 0.0;
        }
        cases[k] += 1.0;
        hits[k] += outcome[i];
    }
    p.doseGroupCount = k;
    p.minDose = p.minValue = x[1];
    p.maxDose = p.maxValue = x[k];
    if (p.logDose && p.logOffset != 0.0) {
        // The graph's axis starts at the first dose that was positive
        // before the offset was added.
        for (int32_t j = 2; j <= k; ++j) {
            if (std::pow(10.0, x[j]) - p.logOffset > 0.0) {
                p.minValue = x[j];
                break;
            }
        }
    }
    // The heterogeneity test has k - 2 degrees of freedom, so two doses leave nothing to test and
    // the factor stays 1.
    if (k <= 2) return true;
    const double* b = p.currentFit.coefficients;
    double* w = GetWorkVector(kWeightVector);
    double* y = GetWorkVector(kWorkingProbitVector);
    for (int32_t j = k; j >= 1; --j) {
        const double eta = b[0] + b[1] * x[j];
        const double pr = ProbitProbability(eta);
        const double z = 0.39894228040143265 * std::exp(-0.5 * eta * eta);
        // Far from 0 the normal density underflows to 0 and cannot be a divisor; weight 0 then
        // takes the dose out of all the sums.
        if (z == 0.0) {
            w[j] = 0.0;
            y[j] = eta;
        } else {
            // The working probit moves eta by the observed minus the predicted proportion, divided
            // by the density. At eta = 0 with pr = 0.5 and 7 responses in 10, y is 0.2 / 0.3989,
            // about 0.501, and w about 0.637.
            y[j] = eta + (hits[j] / cases[j] - pr) / z;
            w[j] = z * z / (pr * (1.0 - pr));
        }
        p.sumWeights += cases[j] * w[j];
        p.sumWeightedX += cases[j] * w[j] * x[j];
        p.sumWeightedY += cases[j] * w[j] * y[j];
    }
    if (p.sumWeights > 0.0) {
        p.meanX = p.sumWeightedX / p.sumWeights;
        p.meanY = p.sumWeightedY / p.sumWeights;
    }
    // A second pass, because the deviations need the weighted means of the first.
    for (int32_t j = k; j >= 1; --j) {
        const double nw = cases[j] * w[j];
        const double dx = x[j] - p.meanX, dy = y[j] - p.meanY;
        p.sumSquaresX += nw * dx * dx;
        p.sumProductsXY += nw * dx * dy;
        p.sumSquaresY += nw * dy * dy;
    }
    if (!(p.sumSquaresX > 0.0)) return true;
    // The weighted variation of the probits left over after a straight line in dose: sums of
    // squares 12 and 4 with products 6 leave 12 - 36 / 4 = 3.
    const double chi = p.sumSquaresY - p.sumProductsXY * p.sumProductsXY / p.sumSquaresX;
    double pValue = 1.0;
    // Only a significant lack of fit raises the factor, and it never falls below 1. Five doses
    // with chi = 12 have p of about 0.007 on 3 degrees of freedom, giving 12 / 3 = 4.
    if (ChiSquaredUpperTail(k - 2, chi, pValue) && pValue < 0.05)
        p.heterogeneityFactor = std::max(1.0, chi / (k - 2));
    return true;
}
