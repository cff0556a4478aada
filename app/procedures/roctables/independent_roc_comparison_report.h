// The page of the comparison of independent ROC curves
// (independent_roc_comparison.h): the variables, the positive and negative
// cases of all groups, a row per group with its area, standard error and
// 95% interval, and every two groups' areas compared by a z test.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct IndependentRocCurveComparisonRecord;
struct RocSample;

// Called between the page's begin and end; writes the footer itself and
// sets the record's reportWidth (400 em, 440 for a Russian report).
void WriteIndependentRocCurveComparisonReport(IndependentRocCurveComparisonRecord& record);
// One row of the group table.
void WriteRocSampleRow(const IndependentRocCurveComparisonRecord& record, const RocSample& sample);
// The group's value label, else its text, else its number with 2 decimals
// less the trailing zeros.
void GetRocSampleName(const RocSample& sample, WideSpan name);
// Whether the groups together have a group and 2 positive and 2 negative
// cases: otherwise the page ends with its warning.
bool HasEnoughRocCases(const IndependentRocCurveComparisonRecord& record);

// The comparison of two groups' areas: d = |area i - area j|, its standard
// error sqrt(SE i^2 + SE j^2), z = d / SE (0 when SE is 0) and the
// two-sided P. exists is false when either area is missing, and seExists
// false when either standard error is missing too (d alone is shown).
struct RocAreaDifference {
    bool exists;
    bool seExists;
    double d, standardError, lower, upper, z, p;
};
RocAreaDifference CompareRocAreas(const RocSample& a, const RocSample& b);
