// The serial measurements report: the variables, the summary measure,
// the short cases, the normality check, the summary measure per group,
// the section of the group test (t-test, Mann-Whitney, Kruskal-Wallis, or
// the analysis of variance with its pairwise comparison) and the table of
// every case under a collapsible heading.
#pragma once

#include <cstdint>

struct SerialMeasurementsRecord;

// The body between BeginReport and EndReport; the record is not changed.
void WriteSerialMeasurementsReport(SerialMeasurementsRecord& record);

// One group of the pairwise comparison.
struct SerialComparisonEntry {
    double mean;
    int32_t size;
    int32_t group;
};
bool LessGroupMean(void* entries, uint32_t i, uint32_t j);
void SwapGroupMeans(void* entries, uint32_t i, uint32_t j);
