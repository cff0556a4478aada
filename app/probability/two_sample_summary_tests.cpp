/*
 * Works out two-sample t-tests and a variance-ratio test from means, variances and sizes alone,
 * writing numbers into the caller's result and a formatted P into its buffer. Both t-tests first
 * blank their outputs and then fill them in stages, so an early return leaves the later ones
 * missing. The standard error must be set before the interval or the test helper runs, since both
 * read it from the result.
 */
#include "app/probability/two_sample_summary_tests.h"

#include <cmath>
#include <utility>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"

namespace {

void ClearResult(TwoSampleTTestResult& r, WideSpan pText)
{
    pText.terminate(0);
    r.difference = r.se = r.low = r.high = r.t = r.df = r.p = kMissingReal;
}

void SetInterval(TwoSampleTTestResult& r, int32_t df)
{
    const double c = TCriticalValue95(df);
    r.low = r.difference - c * r.se;
    r.high = r.difference + c * r.se;
}

void SetTestOf(TwoSampleTTestResult& r, int32_t df, WideSpan pText)
{
    r.t = r.difference / r.se;
    TTwoSidedProbability(df, r.t, r.p);
    FormatPValue(true, true, r.p, 4, pText);
}

} // namespace

void ComputeTTestEqualVariances(double mean1, double mean2, double variance1, double variance2, int32_t n1,
                                int32_t n2, TwoSampleTTestResult& r, WideSpan pText)
{
    ClearResult(r, pText);
    if (n1 == 0 || n2 == 0) return;
    r.difference = mean2 - mean1;
    if (n1 + n2 <= 2) return;
    const int32_t df = n1 + n2 - 2;
    r.df = df;
    // Each variance is weighted by its n - 1: sizes 3 and 5 with variances 4 and 1 give (2 * 4 + 4
    // * 1) / 6 = 2.
    const double v = ((n1 - 1.0) * variance1 + (n2 - 1.0) * variance2) / df;
    r.pooledSd = std::sqrt(v);
    r.se = std::sqrt(v / n1 + v / n2);
    SetInterval(r, df);
    SetTestOf(r, df, pText);
}

void ComputeTTestUnequalVariances(double mean1, double mean2, double variance1, double variance2, int32_t n1,
                                  int32_t n2, TwoSampleTTestResult& r, WideSpan pText)
{
    ClearResult(r, pText);
    if (n1 == 0 || n2 == 0) return;
    r.difference = mean2 - mean1;
    const double a = variance1 / n1;
    const double b = variance2 / n2;
    r.se = std::sqrt(a + b);
    if (n1 < 2 || n2 < 2) return;
    // With a = b = 1 and sizes of 10 this gives 4 / (2 / 9) = 18, the pooled df.
    r.df = (a + b) * (a + b) / (a * a / (n1 - 1) + b * b / (n2 - 1));
    // Both variances 0 leave 0/0 for df; the rounded df then only sets a
    // critical value that multiplies a zero SE.
    const int32_t rounded = std::isfinite(r.df) ? static_cast<int32_t>(r.df + 0.5) : n1 + n2 - 2;
    SetInterval(r, rounded);
    if (r.se != 0.0) SetTestOf(r, rounded, pText);
}

double ComputeVarianceRatioTest(double variance1, double variance2, int32_t n1, int32_t n2, WideSpan pText)
{
    CopyString(pText, WideView(u"?"));
    if (IsAlmostZero(variance1) || variance2 == 0.0) return 1.0;
    if (variance1 > variance2) {
        // The sizes move with the variances, so each n - 1 stays with its own sample.
        std::swap(variance1, variance2);
        std::swap(n1, n2);
    }
    double result = 1.0;
    if (!FProbability(true, n2 - 1, n1 - 1, variance2 / variance1, result)) result = 1.0;
    FormatPValue(true, true, result, 3, pText);
    return result;
}
