// The five tests of a sample against the normal distribution and the
// dispatcher that runs the one a procedure's options name.
//
// The sample is elements 1..n of a work vector; the mean and SD are the
// caller's (divisor n - 1). Each test sets p to 1 on entry and empties
// both texts; on success p holds its P value and the texts the statistic
// and the conclusion, on failure p stays 1 and the texts hold the message
// ids below. With sorted false a test that needs order first sorts
// elements 1..n (row numbers and group bytes move along); with sorted true
// the caller guarantees ascending order.
//
// Scratch: the Kolmogorov-Smirnov test keeps the distinct values and their
// counts in work vectors 27 and 28; the Shapiro-Francia test keeps a copy
// of the sample and its ranks, then its normal scores, in work vectors 21
// and 22 (and the ranking uses 27). No caller may keep data there.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct SummaryStatisticsRecord;

// Procedures keep the kind among their options; the script names them
// "NONE", "CHISQUARED", "KOLMOGOROVSMIRNOV", "DAGOSTINOPEARSON",
// "SHAPIROWILK" and "SHAPIROFRANCIA". Any value outside 1..5 means no test.
using NormalityTestKind = int32_t;
constexpr NormalityTestKind kNoNormalityTest = 0;
constexpr NormalityTestKind kNormalityChiSquared = 1;
constexpr NormalityTestKind kNormalityKolmogorovSmirnov = 2;
constexpr NormalityTestKind kNormalityDAgostinoPearson = 3;
constexpr NormalityTestKind kNormalityShapiroWilk = 4;
constexpr NormalityTestKind kNormalityShapiroFrancia = 5;

// Largest sample of the two Shapiro tests; the W coefficients are not
// fitted beyond it.
constexpr int32_t kShapiroMaximumN = 5000;

// Chi-squared goodness of fit over 21 classes of width (maximum -
// minimum) / 20 and the two tails, merged from the left until each expected
// count is at least 4 (2 for the lower tail and the last class), with the
// continuity correction min(0.5, |O - E|); df = classes - 3. Needs n >= 8
// and SD > 0 (tested first). text1 the conclusion, text2 "(Chi-squared =
// 1.234 DF = 2)"; fewer than four classes gives the message of too few
// classes.
bool TestNormalityChiSquared(int32_t vector, int32_t n, double mean, double sd, double minimum,
                             double maximum, double& p, WideSpan text1, WideSpan text2);
// Kolmogorov-Smirnov's D against the normal with the given mean and SD and
// Lilliefors' P (Dallal and Wilkinson). n >= 5. text1 "D=0.1234", text2 the
// conclusion, which reads "P>0.10" above 0.10 (p keeps the computed value).
bool TestNormalityKolmogorovSmirnov(int32_t vector, bool sorted, int32_t n, double mean, double sd,
                                    double& p, WideSpan text1, WideSpan text2);
// The omnibus K2 = zSkewness^2 + zKurtosis^2 against chi-squared with 2 df
// (D'Agostino's skewness z and the Anscombe-Glynn kurtosis z, the caller's).
// n >= 8. text1 the conclusion, text2 empty.
bool TestNormalityDAgostinoPearson(int32_t n, double sd, double zSkewness, double zKurtosis,
                                   double& p, WideSpan text1, WideSpan text2);
// Royston's W through the numeric library. 3 <= n <= 5000. text1 "W=0.9876",
// text2 the conclusion.
bool TestNormalityShapiroWilk(int32_t vector, bool sorted, int32_t n, double sd, double& p,
                              WideSpan text1, WideSpan text2);
// W' = the squared correlation of the sample with Blom's normal scores of
// its mean ranks (tied values share a score), P from Royston's normal
// approximation of ln(1 - W'). 5 <= n <= 5000. text1 "W'=0.9876", text2 the
// conclusion. The caller's vector and the sample's row numbers and group
// bytes are left as they were (after the sort when sorted is false).
bool TestNormalityShapiroFrancia(int32_t vector, bool sorted, int32_t n, double sd, double& p,
                                 WideSpan text1, WideSpan text2);
// Runs the test of the kind on a record that ComputeSummaryStatistics filled
// for this vector (so the vector is sorted) and stores its P in the record's
// normalityP, or the missing value when the kind is outside 1..5, the test
// failed, or the D'Agostino-Pearson test lacks one of its two z values.
// With logTransformed the chi-squared classes run over log10 of the
// extremes. True when normalityP holds a P value.
bool TestNormality(int32_t vector, NormalityTestKind kind, SummaryStatisticsRecord& record,
                   WideSpan text1, WideSpan text2);
// "Accept normality (P = 0.1234)" for P >= 0.05, "Reject normality (...)"
// below, in the report language (the string library is left switched to
// it). The P text is fixedPText when it is not empty, else the P value with
// four decimals. A missing P gives the empty text.
void FormatNormalityConclusion(double p, WideView fixedPText, WideSpan output);
