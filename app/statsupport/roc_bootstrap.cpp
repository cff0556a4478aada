/*
 * Computes bias-corrected and accelerated bootstrap limits for the statistics of an ROC curve.
 * BootstrapRocStatistics runs in stages whose order matters: a build on the sample that fixes the
 * orientation, a leave-one-out pass that yields the accelerations, a second build on the sample,
 * then the replicates from which RocBcaLimits reads the limits. Leave-one-out values and replicate
 * values share the same work vectors, so the accelerations must be taken before the first
 * replicate is stored. Each curve goes through BuildRocPointsFast, which overwrites the shared
 * WorkPairs, so a criterion table must be formed before the next curve is built.
 */
#include "app/statsupport/roc_bootstrap.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/checked_math.h"
#include "app/formula/random_numbers.h"
#include "app/probability/probability.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kAreaVector = 25;
constexpr int32_t kYoudenCriterionVector = 24;
constexpr int32_t kYoudenIndexVector = 23;
constexpr int32_t kWeightedVector = 22;
constexpr int32_t kFirstResample = 26;
constexpr int32_t kSecondResample = 27;
// Row 0 maps to vector 21 and row 9 to vector 12, just below the four main vectors.
int32_t RowVector(int32_t r) { return 21 - r; }
constexpr int32_t kMainCount = 4;

// The index of a statistic here is also its index in kMainVectors and in the first four places of
// the below and acceleration arrays, so the order must change in all of them together.
struct MainStatistics {
    double Value[kMainCount];  // area, Youden criterion, Youden index, weighted criterion
};
constexpr int32_t kMainVectors[kMainCount] = {kAreaVector, kYoudenCriterionVector,
                                              kYoudenIndexVector, kWeightedVector};

// Rows 0..4 hold the sensitivity at a target, so their varying fraction is the specificity; rows
// 5..9 are the other way about.
double RowFraction(const CriterionTableRow& row, int32_t r)
{
    return r < 5 ? row.Specificity : row.Sensitivity;
}

// Passes the result through unchanged, so that each return of BootstrapRocStatistics can reseed
// the generator in the same expression.
bool FinishRocBootstrap(bool result)
{
    SeedRandom(0);
    return result;
}

// Value[3] is zeroed first because the build leaves it alone when w is missing; the later
// comparisons with the sample then see 0 against 0, not a leftover.
bool BuildMain(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& orientation, int32_t& m,
               double w, MainStatistics& s, WideSpan relation)
{
    s.Value[3] = 0.0;
    return BuildRocPointsFast(n1, n2, vA, vB, orientation, m, s.Value[1], s.Value[0], s.Value[2],
                              w, s.Value[3], relation);
}

// BuildCriterionTable leaves a row's other fraction unwritten when no criterion is found, so the
// rows are cleared before each use lest they keep the previous sample's numbers.
void ClearTable(CriterionTableRow (&table)[kCriterionTableRows])
{
    for (CriterionTableRow& row : table) row = CriterionTableRow{kMissingReal, kMissingReal, kMissingReal, 0};
}

double AccelerationOf(const double* v, int32_t count)
{
    double sum = 0.0;
    for (int32_t k = 1; k <= count; ++k) sum += v[k];
    return BootstrapAcceleration(v, count, sum);
}

}  // namespace

// The orientation is both input and output: -1 is replaced by the choice made here, so a caller
// that passes the same variable again keeps that choice. youdenCriterion is set by record 1 at the
// latest, while weightedCriterion is written only when w is given.
bool BuildRocPointsFast(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& orientation,
                        int32_t& m, double& youdenCriterion, double& area, double& youdenIndex,
                        double w, double& weightedCriterion, WideSpan relation)
{
    CopyStringTerminated(relation, WideView(u">"));
    m = 0;
    if (!BuildRocRecords(n1, n2, vA, vB, m)) return false;
    double a = 0.0;
    // The area must be summed before the records are turned round, since SumRocArea relies on
    // first counts that fall and second counts that rise along the records.
    if (!SumRocArea(n1, n2, m, a, nullptr, nullptr)) return false;
    area = a;
    if (orientation == -1) orientation = a < 0.5 ? 1 : 0;
    if (orientation == 1) {
        area = 1.0 - a;
        CopyStringTerminated(relation, WideView(u"<="));
        if (!TurnRocRecordsRound(n1, n2, m)) return false;
    }
    const double d1 = n1;
    const double d2 = n2;
    // Starting below any possible index lets record 1, whose index is 0, win at first. The strict
    // comparison then keeps the earliest record among ties.
    youdenIndex = kBelowAllCriterion;
    double best = kBelowAllCriterion;
    const bool weighted = w != kMissingReal;
    for (int32_t k = 1; k <= m; ++k) {
        const WorkPair& r = WorkPairs[k];
        const double sens = r.FirstCount / d1;
        const double spec = r.SecondCount / d2;
        const double j = std::fabs(sens + spec - 1.0);
        if (j > youdenIndex) {
            youdenIndex = j;
            youdenCriterion = r.Value;
        }
        if (weighted) {
            // The score is the sensitivity less w times the false positive fraction: 0.8 and a
            // specificity of 0.9 with w = 0.5 give 0.8 - 0.05 = 0.75.
            const double score = sens - w * (1.0 - spec);
            if (score > best) {
                best = score;
                weightedCriterion = r.Value;
            }
        }
    }
    return true;
}

// The value below must be tallied over the same count elements, with ties as one half, because
// below / count is taken as the share under the sample's statistic.
void RocBcaLimits(int32_t v, int32_t count, double below, double acceleration, RocInterval& out)
{
    out = RocInterval{kMissingReal, kMissingReal, kMissingReal};
    if (count < 1) return;
    SortWorkVectorValuesOnly(v, count);
    bool ok = true;
    double z0 = 0.0;
    // The normal quantile is infinite at shares 0 and 1, so 16 standard deviations stand in for it
    // at either end.
    if (below <= 0.0) z0 = -16.0;
    else if (below >= count) z0 = 16.0;
    else z0 = NormalQuantile(below / count, ok);
    const double z = 1.96;
    const double a = acceleration;
    // With z0 = 0 and a = 0 these give -1.96, 1.96 and 0, the 2.5, 97.5 and 50 percentiles. With
    // z0 = 0.1 and a = 0 they become -1.76, 2.16 and 0.2, about the 3.9, 98.5 and 57.9
    // percentiles.
    const double zL = z0 + (z0 - z) / (1.0 - a * (z0 - z));
    const double zU = z0 + (z0 + z) / (1.0 - a * (z0 + z));
    const double zM = z0 + z0 / (1.0 - a * z0);
    WorkVectorPercentile(v, count, 100.0 * NormalProbability(zL), out.Low);
    WorkVectorPercentile(v, count, 100.0 * NormalProbability(zU), out.High);
    WorkVectorPercentile(v, count, 100.0 * NormalProbability(zM), out.Centre);
}

// An interval of 0.70 to 0.90 with an estimate of 0.95 becomes 0.70 to 0.95; an estimate already
// inside changes nothing.
void WidenToEstimate(double estimate, double& low, double& high)
{
    OrderReals(low, high);
    if (estimate < low) low = estimate;
    if (estimate > high) high = estimate;
}

namespace {
void (*g_replicationsObserver)(int32_t replications) = nullptr;
} // namespace

void SetRocBootstrapObserverForTesting(void (*observer)(int32_t replications))
{
    g_replicationsObserver = observer;
}

bool BootstrapRocStatistics(bool youden, bool table, int32_t B, uint32_t seed, int32_t n1,
                            int32_t n2, int32_t vA, int32_t vB, double w, RocInterval& area,
                            RocInterval& youdenIndex, RocInterval& youdenCriterion,
                            RocInterval& weightedCriterion, double (&tableCentres)[10],
                            double (&tableLows)[10], double (&tableHighs)[10])
{
    // Called ahead of the argument checks, so a refused call is observed as well.
    if (g_replicationsObserver) g_replicationsObserver(B);
    auto scratch = [](int32_t v) { return v >= 12 && v <= 27; };
    // Each group needs two values because the jackknife removes one and a curve needs at least
    // one. N is added in 64 bits so that two large counts cannot overflow before the comparison.
    if (B < 1 || B > kRocBootstrapMostReplicates || n1 < 2 || n2 < 2 ||
        int64_t(n1) + n2 > kRocBootstrapMostReplicates || vA < 1 || vB < 1 ||
        vA > kWorkVectorCount || vB > kWorkVectorCount || scratch(vA) || scratch(vB) ||
        !WorkVectorsAllocated()) {
        return FinishRocBootstrap(false);
    }
    FixedString<4> relation;
    int32_t orientation = -1;
    int32_t m = 0;
    MainStatistics sample{};
    // The sample's own area replaces the -1 here. Later builds reuse the choice, so a resample
    // whose area falls under 0.5 stays there and is not turned round.
    if (!BuildMain(n1, n2, vA, vB, orientation, m, w, sample, relation)) return FinishRocBootstrap(false);
    SeedRandom(seed);
    area = youdenIndex = youdenCriterion = RocInterval{0.0, 0.0, 0.0};
    SetWorkValue(vA, 0, kBelowAllCriterion);
    SetWorkValue(vB, 0, kBelowAllCriterion);
    double* a = GetWorkVector(vA);
    double* b = GetWorkVector(vB);
    double* first = GetWorkVector(kFirstResample);
    double* second = GetWorkVector(kSecondResample);

    // Jackknife over the N cases; a table row keeps only the samples in
    // which its criterion was found.
    const int32_t N = n1 + n2;
    CriterionTableRow rows[kCriterionTableRows];
    int32_t rowCount[kCriterionTableRows] = {};
    MainStatistics s{};
    for (int32_t k = 1; k <= N; ++k) {
        int32_t m1 = n1;
        int32_t m2 = n2;
        int32_t va = vA;
        int32_t vb = vB;
        if (k <= n1) {
            // Closes the gap left by case k: with n1 = 5 and k = 3, elements 1..2 stay in place
            // and 4..5 move to 3..4. The copy is still sorted, so no sort is needed.
            CopyWorkVectorRange(vA, kFirstResample, 1, 1, k - 1);
            CopyWorkVectorRange(vA, kFirstResample, k + 1, k, n1 - k);
            m1 = n1 - 1;
            va = kFirstResample;
        } else {
            CopyWorkVectorRange(vB, kSecondResample, 1, 1, k - n1 - 1);
            CopyWorkVectorRange(vB, kSecondResample, k - n1 + 1, k - n1, N - k);
            m2 = n2 - 1;
            vb = kSecondResample;
        }
        if (!BuildMain(m1, m2, va, vb, orientation, m, w, s, relation)) return FinishRocBootstrap(false);
        for (int32_t i = 0; i < kMainCount; ++i) SetWorkValue(kMainVectors[i], k, s.Value[i]);
        if (table) {
            const double* fa = GetWorkVector(va);
            const double* fb = GetWorkVector(vb);
            // The lowest value of the two groups replaces the below-every-value criterion when the
            // table interpolates.
            const double d = fa[1] < fb[1] ? fa[1] : fb[1];
            ClearTable(rows);
            BuildCriterionTable(m1, m2, m, d, relation, rows);
            for (int32_t r = 0; r < kCriterionTableRows; ++r) {
                // Found rows are packed without gaps, so rowCount[r] is both the last index used
                // and the count for the acceleration.
                if (rows[r].Valid) SetWorkValue(RowVector(r), ++rowCount[r], RowFraction(rows[r], r));
            }
        }
    }
    double acceleration[kCriterionTableRows + kMainCount] = {};
    for (int32_t i = 0; i < kMainCount; ++i) {
        // Taken now because the replicates overwrite these same vectors from element 1.
        acceleration[i] = AccelerationOf(GetWorkVector(kMainVectors[i]), N);
    }
    for (int32_t r = 0; table && r < kCriterionTableRows; ++r) {
        acceleration[kMainCount + r] = AccelerationOf(GetWorkVector(RowVector(r)), rowCount[r]);
    }

    // The sample itself.
    if (!BuildMain(n1, n2, vA, vB, orientation, m, w, sample, relation)) return FinishRocBootstrap(false);
    CriterionTableRow sampleRows[kCriterionTableRows];
    ClearTable(sampleRows);
    if (table) BuildCriterionTable(n1, n2, m, a[1] < b[1] ? a[1] : b[1], relation, sampleRows);
    double below[kCriterionTableRows + kMainCount] = {};
    int32_t kept[kCriterionTableRows] = {};

    for (int32_t rep = 1; rep <= B; ++rep) {
        // Draws with replacement inside each group, which keeps the group sizes at n1 and n2 in
        // each replicate.
        for (int32_t i = 1; i <= n1; ++i) first[i] = a[RandomOneToN(uint32_t(n1))];
        for (int32_t i = 1; i <= n2; ++i) second[i] = b[RandomOneToN(uint32_t(n2))];
        // The draws come out unordered, and the merge in BuildRocRecords needs both groups
        // ascending.
        if (!SortWorkVectorValuesOnly(kFirstResample, n1) ||
            !SortWorkVectorValuesOnly(kSecondResample, n2)) {
            return FinishRocBootstrap(false);
        }
        double d = first[1];
        if (second[n2] > first[1]) d = second[1];
        if (!BuildMain(n1, n2, kFirstResample, kSecondResample, orientation, m, w, s, relation)) {
            return FinishRocBootstrap(false);
        }
        for (int32_t i = 0; i < kMainCount; ++i) {
            // Ties count one half: replicates 0.7, 0.8, 0.8, 0.9 against a sample value of 0.8
            // give 1 + 0.5 + 0.5 = 2 of 4, a share of 0.5 and no bias correction.
            if (s.Value[i] == sample.Value[i]) below[i] += 0.5;
            else if (s.Value[i] < sample.Value[i]) below[i] += 1.0;
            SetWorkValue(kMainVectors[i], rep, s.Value[i]);
        }
        if (!table) continue;
        ClearTable(rows);
        BuildCriterionTable(n1, n2, m, d, relation, rows);
        for (int32_t r = 0; r < kCriterionTableRows; ++r) {
            // A replicate in which this row's criterion was not found has no
            // fraction of its own; it stays out of this row alone.
            if (!rows[r].Valid || !sampleRows[r].Valid) continue;
            const double value = RowFraction(rows[r], r);
            const double own = RowFraction(sampleRows[r], r);
            if (value == own) below[kMainCount + r] += 0.5;
            else if (value < own) below[kMainCount + r] += 1.0;
            // kept[r] grows together with the tally in below, so the share for the row is formed
            // over the replicates actually stored.
            SetWorkValue(RowVector(r), ++kept[r], value);
        }
    }

    RocBcaLimits(kAreaVector, B, below[0], acceleration[0], area);
    WidenToEstimate(sample.Value[0], area.Low, area.High);
    if (youden) {
        RocBcaLimits(kYoudenIndexVector, B, below[2], acceleration[2], youdenIndex);
        WidenToEstimate(sample.Value[2], youdenIndex.Low, youdenIndex.High);
        RocBcaLimits(kYoudenCriterionVector, B, below[1], acceleration[1], youdenCriterion);
        WidenToEstimate(sample.Value[1], youdenCriterion.Low, youdenCriterion.High);
    }
    // Without w the caller's weightedCriterion is left untouched, unlike the Youden intervals,
    // which were zeroed above.
    if (w != kMissingReal) {
        RocBcaLimits(kWeightedVector, B, below[3], acceleration[3], weightedCriterion);
        WidenToEstimate(sample.Value[3], weightedCriterion.Low, weightedCriterion.High);
    }
    // Rows are reported as RocBcaLimits gives them, without widening; a row with kept[r] = 0 comes
    // out as kMissingReal throughout.
    for (int32_t r = 0; table && r < kCriterionTableRows; ++r) {
        RocInterval row{};
        RocBcaLimits(RowVector(r), kept[r], below[kMainCount + r], acceleration[kMainCount + r], row);
        tableCentres[r] = row.Centre;
        tableLows[r] = row.Low;
        tableHighs[r] = row.High;
    }
    return FinishRocBootstrap(true);
}
