// The body of the chi-squared test's report, after the cross table: the
// statistic of the table with its degrees of freedom and P value, then
// either the chi-squared test for trend (a 2 x k or k x 2 table whose k
// categories are plain numbers) or the contingency coefficient.
//
// A 2 x 2 table gets the N - 1 form, (ad - bc)^2 (n - 1) / ((a + b)(c + d)
// (a + c)(b + d)), without continuity correction; any other table
// Pearson's sum of (O - E)^2 / E, with equal expected frequencies when
// either variable has one category. The trend test is the Cochran-Armitage
// test in its chi-squared form with the scores 1..k of the categories in
// their sort order (Armitage, Biometrics 11, 1955).
#pragma once

#include <cstdint>

#include "app/procedures/anova/frequency_tables.h"

// The direction of the trend test: over the row categories (r > 2, c = 2)
// or over the column categories (r = 2, c > 2) of the count table.
constexpr int32_t kTrendOverRows = 1;
constexpr int32_t kTrendOverColumns = 2;

// The statistic, degrees of freedom and P of the running record's table
// (statistic and degreesOfFreedom are left in the record); false for a
// table with one category on either side (no test).
bool ComputeChiSquaredStatistic(FrequencyTableParameters& params, double& p);
// The trend statistic and its P; false when every case is an event, none
// is, or all cases are in one group.
bool ComputeChiSquaredTrend(const FrequencyTableParameters& params, int32_t direction, double& statistic,
                            double& p);
// Whether the trend test applies, and in which direction (0: none).
int32_t ChiSquaredTrendDirection(const FrequencyTableParameters& params);

void WriteChiSquaredReport();
// The trend rows, in the table the caller opened.
void WriteChiSquaredTrendTest(int32_t direction);
