#include "app/procedures/roctables/summary_statistics_table.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/probability/mean_intervals.h"
#include "app/statsupport/work_vectors.h"

namespace {

// A summary with nothing computed: no value, every statistic missing.
SummaryStatisticsRecord EmptySummary()
{
    SummaryStatisticsRecord summary{};
    double* fields[] = {&summary.minimum,      &summary.maximum,      &summary.workSum,      &summary.variance,
                        &summary.sd,           &summary.cv,           &summary.se,           &summary.mean,
                        &summary.meanLow,      &summary.meanHigh,     &summary.geometricMean, &summary.geometricLow,
                        &summary.geometricHigh, &summary.harmonicMean, &summary.harmonicLow,  &summary.harmonicHigh,
                        &summary.median,       &summary.medianLow,    &summary.medianHigh,   &summary.p2_5,
                        &summary.p97_5,        &summary.p5,           &summary.p95,          &summary.p25,
                        &summary.p75,          &summary.p10,          &summary.p90,          &summary.skewness,
                        &summary.kurtosis,     &summary.skewnessZ,    &summary.kurtosisZ,    &summary.skewnessP,
                        &summary.kurtosisP,    &summary.normalityP};
    for (double* field : fields) *field = kMissingReal;
    return summary;
}

bool Cancelled() { return LongOperation.CancelRequested; }

} // namespace

bool SummariseTableValues(int32_t vector, int32_t n, const SummaryTableRequest& request,
                          SummaryStatisticsRecord& summary)
{
    summary = EmptySummary();
    if (n < 1) return !Cancelled();
    NameString text1;
    NameString text2;
    if (!ComputeSummaryStatistics(true, false, vector, n, summary)) {
        if (Cancelled()) return false;
        summary = EmptySummary();
        return true;
    }
    // The kernel leaves these to its callers.
    summary.geometricMean = summary.geometricLow = summary.geometricHigh = kMissingReal;
    summary.harmonicMean = summary.harmonicLow = summary.harmonicHigh = kMissingReal;
    summary.normalityP = kMissingReal;
    TestNormality(vector, request.normalityTest, summary, text1, text2);
    if (Cancelled()) return false;

    if (request.tryLogarithm && n > 2 && summary.normalityP != kMissingReal && summary.normalityP < 0.05) {
        // The transformation replaces the values by their logarithms, so it
        // works on a copy: the means below need the values themselves.
        CopyWorkVector(vector, kSummaryTableLogVector, n);
        SummaryStatisticsRecord logged = EmptySummary();
        if (ComputeSummaryStatistics(false, true, kSummaryTableLogVector, n, logged)) {
            logged.normalityP = kMissingReal;
            if (TestNormality(kSummaryTableLogVector, request.normalityTest, logged, text1, text2) &&
                logged.normalityP > summary.normalityP) {
                logged.geometricMean = logged.geometricLow = logged.geometricHigh = kMissingReal;
                logged.harmonicMean = logged.harmonicLow = logged.harmonicHigh = kMissingReal;
                summary = logged;
            }
        }
        if (Cancelled()) return false;
    }

    if (!summary.logTransformed && summary.minimum > 0.0) {
        const double* values = GetWorkVector(vector);
        if (request.geometricMean &&
            !ComputeMeanWithInterval(kGeometricMean, values, n, summary.geometricMean, summary.geometricLow,
                                     summary.geometricHigh))
            return false;
        if (request.harmonicMean &&
            !ComputeMeanWithInterval(kHarmonicMean, values, n, summary.harmonicMean, summary.harmonicLow,
                                     summary.harmonicHigh))
            return false;
    }
    return !Cancelled();
}
