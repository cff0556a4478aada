/*
 * Reports failure for a requested summary and marks the skewness and kurtosis P values as missing.
 */
#include "app/procedures/descriptive/summary_statistics.h"

bool ComputeSummaryStatistics(bool, bool, int32_t, int32_t, SummaryStatisticsRecord&) { return false; }
void ComputeSkewnessTest(SummaryStatisticsRecord& r) { r.skewnessP = kMissingReal; }
void ComputeKurtosisTest(SummaryStatisticsRecord& r) { r.kurtosisP = kMissingReal; }
