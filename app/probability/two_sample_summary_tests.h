// Tests of two independent samples given only their summaries (mean,
// variance with divisor n - 1, size): Student's t-test with the pooled
// variance, Welch's t-test with Satterthwaite's degrees of freedom, and the
// variance-ratio F test of equal variances. The difference is always
// mean2 - mean1 (second sample minus first) with its 95% interval.
//
// An output that cannot be computed holds kMissingReal; nothing here fails
// or shows a message. The P text is the caller's buffer (report texts take
// 263 characters) and is overwritten.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct TwoSampleTTestResult {
    double difference;
    double pooledSd; // the pooled test only; untouched by Welch's
    double se;
    double low;
    double high;
    double t;
    double df;       // Welch: unrounded
    double p;
};

// Pooled test: nothing for n1 = 0 or n2 = 0; only the difference for
// n1 + n2 <= 2; otherwise df = n1 + n2 - 2. pooledSd is written only when
// it is computed. pText "P = 0.1234" (4 digits).
void ComputeTTestEqualVariances(double mean1, double mean2, double variance1, double variance2, int32_t n1,
                                int32_t n2, TwoSampleTTestResult& result, WideSpan pText);
// Welch's test: nothing for n1 = 0 or n2 = 0; the difference and SE when a
// sample has one value; df is stored unrounded, while the critical value
// and P use it rounded to the nearest integer (df + 0.5 truncated). A zero
// SE collapses the interval to the difference and leaves t, P and the text
// missing.
void ComputeTTestUnequalVariances(double mean1, double mean2, double variance1, double variance2, int32_t n1,
                                  int32_t n2, TwoSampleTTestResult& result, WideSpan pText);
// Two-sided P of F = larger variance over smaller (numerator df that of
// the larger), twice the upper tail reflected to 2 - P above 1; pText with
// 3 digits. A first variance that is zero within four units in the last
// place, or a second variance of exactly 0, gives 1.0 with the text "?".
double ComputeVarianceRatioTest(double variance1, double variance2, int32_t n1, int32_t n2, WideSpan pText);
