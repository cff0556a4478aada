// What the pages and graphs of the ROC curves share: the 95% interval of an
// area under the curve and a criterion written with its sign.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The 95% interval of an area: method 0 the exact binomial interval of the
// proportion area with n cases (an upper limit below the area becomes 1),
// method 1 area +- 1.96 standard errors held within 0..1.
void RocAreaInterval(int32_t method, double area, double standardError, int32_t n, double& lower, double& upper);
// A criterion with its sign as report text of the result class: the value
// below every case (kBelowAllCriterion) as ">=" (rule ">") or "<" (rule
// "<=") the lowest value, else "<=" or ">" the criterion; "-" for a missing
// criterion. The value is written with automatic decimals, trailing zeros
// trimmed.
void WriteRocCriterionText(double criterion, double lowestValue, WideView direction);
