// The result page of a comparison of ROC curves (roc_curve_comparison_compute.h)
// and the shorter information page its graph window shows: the compared
// variables, the classification and filter, the group sizes, each curve's
// area with its standard error and 95% interval, and each pair's
// difference |Ac - Ad| with its standard error, D +- 1.96 SE, z = D / SE
// (no row when SE is 0) and the two-sided P (1 when SE is 0).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct RocComparisonParameters;
struct RocCurveResult;

// The page between BeginReport and EndReport; it sets the record's
// reportWidth for EndReport.
void WriteRocCurveComparisonReport(RocComparisonParameters& p);
// One row of the area table of n cases, the interval by the method.
void WriteRocAreaRow(int32_t n, int32_t intervalMethod, const RocCurveResult& curve);
// The graph window's information page; none when it cannot be begun.
HWND WriteRocCurveComparisonGraphInfo(HWND window, void* record);
// The rows of one curve on the information page, always with the exact
// binomial interval.
void WriteRocCurveInfoRows(int32_t n, const RocCurveResult& curve);

// The pair's z statistic (0 when SE is 0) and two-sided P (1 when SE is 0).
double RocDifferenceZ(double difference, double standardError);
double RocDifferenceP(double difference, double standardError);
