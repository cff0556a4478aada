#include "app/procedures/common/normality_tests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_writer.h"
#include "app/procedures/common/average_ranks.h"
#include "app/procedures/common/correlation.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/studentizedrange/studentized_range.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "mathlib/qvmath.h"

namespace {

constexpr int32_t kChiSquaredMinimumN = 8;
constexpr int32_t kKolmogorovMinimumN = 5;
constexpr int32_t kDAgostinoMinimumN = 8;
constexpr int32_t kShapiroWilkMinimumN = 3;
constexpr int32_t kShapiroFranciaMinimumN = 5;

// Classes 1..21 cover minimum..maximum in steps of a twentieth of the
// range; 0 and 22 are the tails beyond them.
constexpr int32_t kNormalityClassCount = 23;
constexpr int32_t kRangeSteps = 20;
constexpr int32_t kLastClass = kNormalityClassCount - 1;
// Expected counts a class must reach before it stands alone.
constexpr double kTailThreshold = 2.0;
constexpr double kClassThreshold = 4.0;

// The Shapiro-Francia test's own scratch: a copy of the sample, ranked in
// place of its ranks' vector, and the ranks turned into scores.
constexpr int32_t kFranciaSampleVector = 21;
constexpr int32_t kFranciaScoreVector = 22;
// The Kolmogorov-Smirnov test's distinct values and their counts.
constexpr int32_t kDistinctValueVector = 27;
constexpr int32_t kDistinctCountVector = 28;

constexpr double kSignificanceLevel = 0.05;
constexpr double kLillieforsFitLimit = 0.10;

void ClearTexts(WideSpan text1, WideSpan text2)
{
    text1.terminate(0);
    text2.terminate(0);
}

void SetMessages(WideSpan text1, uint32_t first, WideSpan text2, uint32_t second)
{
    if (first) LoadUiString(first, text1);
    if (second) LoadUiString(second, text2);
}

// Phi(z) from the tail beyond |z|.
double NormalDistribution(double z)
{
    const double tail = NormalTailProbability(z);
    return z > 0.0 ? 1.0 - tail : tail;
}

void AppendNumber(WideSpan text, double value, int32_t decimals)
{
    WCHAR number[kNameCapacity] = {};
    FormatReal(2, value, decimals, number);
    AppendString(text, number);
}

void WriteStatistic(WideSpan text, std::u16string_view label, double value)
{
    CopyString(text, label);
    AppendNumber(text, value, 4);
}

// Observed counts of the classes of CountNormalityClasses' scheme. A value
// outside the caller's extremes (which the record's extremes never allow)
// is kept in the tail classes rather than written past the table.
void CountNormalityClasses(const double* x, int32_t n, double minimum, double width,
                           double (&observed)[kNormalityClassCount])
{
    for (double& count : observed) count = 0.0;
    if (width == 0.0) return;
    for (int32_t i = 1; i <= n; ++i) {
        const double position = (x[i] - minimum) / width;
        int32_t k = 0;
        if (position >= kLastClass - 1)
            k = kLastClass;
        else if (position >= 0.0)
            k = static_cast<int32_t>(position) + 1;
        observed[k] += 1.0;
    }
}

bool SortUnlessSorted(int32_t vector, bool sorted, int32_t n)
{
    return sorted || SortWorkVector(vector, n);
}

} // namespace

void FormatNormalityConclusion(double p, WideView fixedPText, WideSpan output)
{
    output.terminate(0);
    if (p == kMissingReal) return;
    WCHAR pText[kNameCapacity] = {};
    if (fixedPText.length() > 0)
        CopyString(pText, fixedPText);
    else
        FormatPValue(true, false, p, 4, pText);
    const ReportWriterServices services = GetReportWriterServices();
    if (services.UseReportLanguage) services.UseReportLanguage(false);
    WCHAR format[kNameCapacity] = {};
    LoadUiString(p >= kSignificanceLevel ? IDS_NORMALITY_ACCEPT : IDS_NORMALITY_REJECT, format);
    FormatWithText(output, format, pText);
}

bool TestNormalityChiSquared(int32_t vector, int32_t n, double mean, double sd, double minimum,
                             double maximum, double& p, WideSpan text1, WideSpan text2)
{
    p = 1.0;
    ClearTexts(text1, text2);
    if (sd == 0.0) {
        SetMessages(text1, IDS_NORMALITY_ALL_EQUAL, text2, 0);
        return false;
    }
    if (n < kChiSquaredMinimumN) {
        SetMessages(text1, IDS_NORMALITY_TOO_FEW_VALUES, text2, IDS_NORMALITY_NOT_PERFORMED);
        return false;
    }
    const double* x = GetWorkVector(vector);
    if (!x) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }

    const double width = (maximum - minimum) / kRangeSteps;
    double observed[kNormalityClassCount];
    CountNormalityClasses(x, n, minimum, width, observed);

    double expected[kNormalityClassCount];
    double bound = minimum;
    double below = NormalDistribution((bound - mean) / sd);
    expected[0] = n * below;
    for (int32_t i = 1; i <= kRangeSteps + 1; ++i) {
        bound += width;
        const double upTo = NormalDistribution((bound - mean) / sd);
        expected[i] = n * std::fabs(upTo - below);
        below = upTo;
    }
    expected[kLastClass] = n * (1.0 - below);

    int32_t m = kLastClass;
    for (int32_t i = 0; i <= m; ++i) {
        const double threshold = i == 0 ? kTailThreshold : kClassThreshold;
        while (i < m && expected[i] < threshold) {
            expected[i] += expected[i + 1];
            observed[i] += observed[i + 1];
            for (int32_t j = i + 1; j < m; ++j) {
                expected[j] = expected[j + 1];
                observed[j] = observed[j + 1];
            }
            --m;
        }
    }
    if (m > 0 && expected[m] < kTailThreshold) {
        expected[m - 1] += expected[m];
        observed[m - 1] += observed[m];
        --m;
    }
    if (m < 3) {
        SetMessages(text1, IDS_NORMALITY_TOO_FEW_CLASSES, text2, 0);
        return false;
    }

    // Yates' correction as chisq.test makes it: a class that fits within
    // half a count adds nothing rather than 0.25 / E.
    double chi2 = 0.0;
    for (int32_t i = 0; i <= m; ++i) {
        const double deviation = std::fabs(observed[i] - expected[i]);
        const double corrected = deviation - std::fmin(0.5, deviation);
        chi2 += corrected * corrected / expected[i];
    }
    const int32_t df = m - 2;
    double tail = 1.0;
    if (!std::isfinite(chi2) || !ChiSquaredUpperTail(df, chi2, tail)) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }
    p = tail;
    FormatNormalityConclusion(p, WideView(), text1);
    AppendUiString(text2, IDS_OPEN_PARENTHESIS);
    AppendUiString(text2, IDS_NORMALITY_CHI_SQUARED_IS);
    AppendNumber(text2, chi2, 3);
    AppendString(text2, std::u16string_view(u" "));
    AppendUiString(text2, IDS_LABEL_DF);
    AppendUiString(text2, IDS_SPACED_EQUALS);
    WCHAR dfText[kNameCapacity] = {};
    IntegerToText(df, dfText);
    AppendString(text2, dfText);
    AppendUiString(text2, IDS_CLOSE_PARENTHESIS);
    return true;
}

bool TestNormalityKolmogorovSmirnov(int32_t vector, bool sorted, int32_t n, double mean, double sd,
                                    double& p, WideSpan text1, WideSpan text2)
{
    p = 1.0;
    ClearTexts(text1, text2);
    if (n < kKolmogorovMinimumN) {
        SetMessages(text1, IDS_NORMALITY_TOO_FEW_VALUES, text2, IDS_NORMALITY_NOT_PERFORMED);
        return false;
    }
    if (sd == 0.0) {
        SetMessages(text1, IDS_NORMALITY_ALL_EQUAL, text2, 0);
        return false;
    }
    if (!SortUnlessSorted(vector, sorted, n)) return false;
    const double* x = GetWorkVector(vector);
    double* values = GetWorkVector(kDistinctValueVector);
    double* counts = GetWorkVector(kDistinctCountVector);
    if (!x || !values || !counts) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }

    int32_t distinct = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (distinct > 0 && x[i] == values[distinct]) {
            counts[distinct] += 1.0;
        } else {
            ++distinct;
            values[distinct] = x[i];
            counts[distinct] = 1.0;
        }
    }

    double d = 0.0;
    double cumulative = 0.0;
    double previous = 0.0;
    for (int32_t j = 1; j <= distinct; ++j) {
        cumulative += counts[j];
        const double f = NormalDistribution((values[j] - mean) / sd);
        const double fn = cumulative / n;
        d = std::fmax(d, std::fmax(std::fabs(f - fn), std::fabs(f - previous)));
        previous = fn;
    }
    if (!std::isfinite(d)) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }

    double lilliefors = 1.0;
    LillieforsProbability(d, n, lilliefors);
    p = lilliefors;
    WriteStatistic(text1, u"D=", d);
    if (p > kLillieforsFitLimit)
        FormatNormalityConclusion(p, std::u16string_view(u"P>0.10"), text2);
    else
        FormatNormalityConclusion(p, WideView(), text2);
    return true;
}

bool TestNormalityDAgostinoPearson(int32_t n, double sd, double zSkewness, double zKurtosis,
                                   double& p, WideSpan text1, WideSpan text2)
{
    p = 1.0;
    ClearTexts(text1, text2);
    if (n < kDAgostinoMinimumN) {
        SetMessages(text1, IDS_NORMALITY_TOO_FEW_VALUES, text2, IDS_NORMALITY_NOT_PERFORMED);
        return false;
    }
    if (sd == 0.0) {
        SetMessages(text1, IDS_NORMALITY_ALL_EQUAL, text2, 0);
        return false;
    }
    const double k2 = zSkewness * zSkewness + zKurtosis * zKurtosis;
    double tail = 1.0;
    if (zSkewness == kMissingReal || zKurtosis == kMissingReal || !std::isfinite(k2) ||
        !ChiSquaredUpperTail(2, k2, tail)) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }
    p = tail;
    FormatNormalityConclusion(p, WideView(), text1);
    return true;
}

namespace {

// The sample sizes and spread both Shapiro tests take; the messages of one
// they refuse.
bool ShapiroSampleFits(int32_t n, int32_t minimum, double sd, WideSpan text1, WideSpan text2)
{
    if (n < minimum) {
        SetMessages(text1, IDS_NORMALITY_TOO_FEW_VALUES, text2, IDS_NORMALITY_NOT_PERFORMED);
        return false;
    }
    if (n > kShapiroMaximumN) {
        SetMessages(text1, IDS_NORMALITY_TOO_MANY_VALUES, text2, IDS_NORMALITY_NOT_PERFORMED);
        return false;
    }
    if (sd == 0.0) {
        SetMessages(text1, IDS_NORMALITY_ALL_EQUAL, text2, 0);
        return false;
    }
    return true;
}

} // namespace

bool TestNormalityShapiroWilk(int32_t vector, bool sorted, int32_t n, double sd, double& p,
                              WideSpan text1, WideSpan text2)
{
    p = 1.0;
    ClearTexts(text1, text2);
    if (!ShapiroSampleFits(n, kShapiroWilkMinimumN, sd, text1, text2)) return false;
    if (!SortUnlessSorted(vector, sorted, n)) return false;
    const double* x = GetWorkVector(vector);
    double w = 1.0;
    double tail = 1.0;
    if (!x || ShapiroWilk(x + 1, n, &w, &tail) != 0 || !std::isfinite(w) || !std::isfinite(tail)) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }
    p = tail;
    WriteStatistic(text1, u"W=", w);
    FormatNormalityConclusion(p, WideView(), text2);
    return true;
}

bool TestNormalityShapiroFrancia(int32_t vector, bool sorted, int32_t n, double sd, double& p,
                                 WideSpan text1, WideSpan text2)
{
    p = 1.0;
    ClearTexts(text1, text2);
    if (!ShapiroSampleFits(n, kShapiroFranciaMinimumN, sd, text1, text2)) return false;
    if (!SortUnlessSorted(vector, sorted, n)) return false;
    if (!GetWorkVector(vector) || !GetWorkVector(kFranciaSampleVector) ||
        !GetWorkVector(kFranciaScoreVector) || !WorkRowNumbers || !WorkGroupBytes) {
        SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }

    // The ranking sorts its source and renumbers the rows, so it works on a
    // copy, and the sample's rows and group bytes are put back afterwards.
    std::vector<int32_t> rows(WorkRowNumbers + 1, WorkRowNumbers + n + 1);
    std::vector<uint8_t> groups(WorkGroupBytes + 1, WorkGroupBytes + n + 1);
    CopyWorkVectorRange(vector, kFranciaSampleVector, 1, 1, n);
    const bool ranked = AssignAverageRanks(kFranciaSampleVector, kFranciaScoreVector, n);
    std::copy(rows.begin(), rows.end(), WorkRowNumbers + 1);
    std::copy(groups.begin(), groups.end(), WorkGroupBytes + 1);
    if (!ranked) return false;

    double* scores = GetWorkVector(kFranciaScoreVector);
    for (int32_t i = 1; i <= n; ++i) {
        bool ok = true;
        scores[i] = NormalQuantile((scores[i] - 0.375) / (n + 0.25), ok);
    }

    double r = 0.0;
    double unusedP = 0.0;
    double unusedLow = 0.0;
    double unusedHigh = 0.0;
    if (!ComputePearsonCorrelation(vector, kFranciaScoreVector, n, r, unusedP, unusedLow, unusedHigh)) {
        // Without a correlation W' would read 0, a rejection posing as a
        // result; a cancel leaves the texts empty as a cancelled sort does.
        if (!LongOperation.CancelRequested) SetMessages(text1, IDS_NORMALITY_NOT_PERFORMED, text2, 0);
        return false;
    }
    const double wPrime = r * r;

    const double u = CheckedLn(static_cast<double>(n));
    const double mu = -1.2725 + 1.0521 * (CheckedLn(u) - u);
    const double sigma = 1.0308 - 0.26758 * (CheckedLn(u) + 2.0 / u);
    // A perfect fit has ln(1 - W') at minus infinity, where the upper tail
    // is 1; the checked logarithm would answer 0 instead.
    double tail = 1.0;
    if (1.0 - wPrime > 0.0) {
        const double z = (CheckedLn(1.0 - wPrime) - mu) / sigma;
        tail = NormalTailProbability(z);
        if (z < 0.0) tail = 1.0 - tail;
    }
    p = tail;
    WriteStatistic(text1, u"W'=", wPrime);
    FormatNormalityConclusion(p, WideView(), text2);
    return true;
}

bool TestNormality(int32_t vector, NormalityTestKind kind, SummaryStatisticsRecord& record,
                   WideSpan text1, WideSpan text2)
{
    ClearTexts(text1, text2);
    double p = kMissingReal;
    bool tested = false;
    switch (kind) {
    case kNormalityChiSquared: {
        double minimum = record.minimum;
        double maximum = record.maximum;
        if (record.logTransformed) {
            minimum = CheckedLog10(minimum);
            maximum = CheckedLog10(maximum);
        }
        tested = TestNormalityChiSquared(vector, record.n, record.mean, record.sd, minimum, maximum, p,
                                         text1, text2);
        break;
    }
    case kNormalityKolmogorovSmirnov:
        tested = TestNormalityKolmogorovSmirnov(vector, true, record.n, record.mean, record.sd, p, text1,
                                                text2);
        break;
    case kNormalityDAgostinoPearson:
        if (record.skewnessTestDone && record.kurtosisTestDone)
            tested = TestNormalityDAgostinoPearson(record.n, record.sd, record.skewnessZ,
                                                   record.kurtosisZ, p, text1, text2);
        break;
    case kNormalityShapiroWilk:
        tested = TestNormalityShapiroWilk(vector, true, record.n, record.sd, p, text1, text2);
        break;
    case kNormalityShapiroFrancia:
        tested = TestNormalityShapiroFrancia(vector, true, record.n, record.sd, p, text1, text2);
        break;
    default:
        break;
    }
    record.normalityP = tested ? p : kMissingReal;
    return record.normalityP != kMissingReal;
}
