/*
 * Compares two incidence rates by their difference, a chi-squared test and their ratio. The
 * computation marks as missing whatever the counts do not allow, and the page writer reads these
 * marks to choose its rows, so the two must be changed together. Both exposures divide and must be
 * above 0, which the input check ensures before anything is computed or written.
 */
#include "app/procedures/calculators/rates_comparison.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/probability/incomplete_gamma.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/rate_calculator.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The normal quantile as the page has always stored it.
constexpr double kZ = 1.9599639999999996;

// Checks events and exposure of group 1, then those of group 2, and stops at the first fault, so
// one alert appears at a time. Unlike in the single-rate calculator, both exposures are required.
bool InputsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    if (!EventCountAccepted(dialog, IDC_CALC_FIELD_1, inputs.ValueA)) return false;
    if (!(inputs.ValueC > 0.0)) {
        AlertDialogItem(dialog, IDC_CALC_FIELD_3, 236, IDC_CALC_FIELD_3);
        return false;
    }
    if (!EventCountAccepted(dialog, IDC_CALC_FIELD_4, inputs.ValueB)) return false;
    if (!(inputs.ValueD > 0.0)) {
        AlertDialogItem(dialog, IDC_CALC_FIELD_6, 236, IDC_CALC_FIELD_6);
        return false;
    }
    return true;
}

// Takes 0.025 for one side of a 95% interval and turns a failed search into kMissingReal, so that
// the caller has a single value to test.
double FQuantile(double df1, double df2)
{
    double f = kMissingReal;
    if (!FCriticalValue(df1, df2, 0.025, f)) return kMissingReal;
    return f;
}

} // namespace

// Take 10 events in 50 against 5 in 50: the rates are 0.2 and 0.1, the difference 0.1 and the
// ratio 2. Each rate's own interval is the exact Poisson interval of its count divided by its
// exposure.
RateComparisonResult ComputeRateComparison(double k1, double t1, double k2, double t2)
{
    RateComparisonResult r{};
    const double k[2] = {k1, k2};
    const double t[2] = {t1, t2};
    for (int g = 0; g < 2; ++g) {
        r.rate[g] = k[g] / t[g];
        r.decimals[g] = DecimalsForSignificantDigits(r.rate[g], 4);
        double low = 0.0, high = 0.0;
        PoissonExactConfidenceInterval(95.0, IntegerPartOfSize(k[g]), low, high);
        r.lower[g] = low / t[g];
        r.upper[g] = high / t[g];
    }
    r.difference = r.rate[0] - r.rate[1];
    r.differenceDecimals = DecimalsForSignificantDigits(r.difference, 4);
    r.differenceLower = r.differenceUpper = kMissingReal;
    r.chiSquared = r.p = kMissingReal;
    const double kk = k1 + k2;
    const double tt = t1 + t2;
    // Without events the conditional test has nothing to condition on.
    if (kk > 0.0) {
        // Given the total number of events, group 1 expects a share equal to its share of the
        // exposure. In the example that is 50 * 15 / 100 = 7.5, the variance is 50 * 50 * 15 /
        // 10000 = 3.75, and the statistic 2.5 * 2.5 / 3.75 = 1.67.
        const double expected = t1 * kk / tt;
        r.chiSquared = (k1 - expected) * (k1 - expected) / (t2 * t1 * kk / (tt * tt));
        double p = kMissingReal;
        if (ChiSquaredUpperTail(1, r.chiSquared, p)) r.p = p;
        // With equal rates (X = 0) the test-based interval is not defined.
        if (r.chiSquared > 0.0) {
            // The root is the standard error implied by the test: sqrt(0.01 / 1.67) = 0.077 in the
            // example, so h is 0.152 and the limits are -0.052 and 0.252. A statistic of 0 would
            // divide by zero here.
            const double h = 1.959964 * CheckedSqrt(r.difference * r.difference / r.chiSquared);
            r.differenceLower = r.difference - h;
            r.differenceUpper = r.difference + h;
        }
    }
    r.ratio = r.ratioLower = r.ratioUpper = kMissingReal;
    // Without events in group 2 there is no ratio, and the second F quantile below would have 0
    // degrees of freedom.
    if (r.rate[1] != 0.0) {
        r.ratio = r.rate[0] / r.rate[1];
        r.ratioDecimals = DecimalsForSignificantDigits(r.ratio, 4);
        // With k1 = 0 the quantile for the lower limit would have 0 degrees of freedom, so the
        // limit is set to 0 directly. The upper limit can still be computed.
        if (k1 == 0.0) {
            r.ratioLower = 0.0;
        } else {
            // The exact limits add one event to the group that pulls towards the limit. For 10 and
            // 5 events with equal exposures, the lower limit is (10 / 6) / f1 with 12 and 20
            // degrees of freedom, the upper (11 / 5) * f2 with 22 and 10.
            const double f1 = FQuantile(2.0 * (k2 + 1.0), 2.0 * k1);
            if (f1 != kMissingReal) r.ratioLower = (t2 / t1) * (k1 / (k2 + 1.0)) / f1;
        }
        const double f2 = FQuantile(2.0 * (k1 + 1.0), 2.0 * k2);
        if (f2 != kMissingReal) r.ratioUpper = (t2 / t1) * ((k1 + 1.0) / k2) * f2;
    }
    return r;
}

void CalcRateComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!InputsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    // Each count goes with its own exposure: ValueA with ValueC, ValueB with ValueD.
    const RateComparisonResult r = ComputeRateComparison(inputs.ValueA, inputs.ValueC, inputs.ValueB, inputs.ValueD);
    // Stored even when missing, which is the case when both counts are 0.
    inputs.PValue = r.p;
    inputs.ResultDecimals = r.rate[1] != 0.0 ? r.ratioDecimals : r.differenceDecimals;

    BeginCalculatorSection(CalculatorSection::Data);
    // The groups form the columns: the first row of cells holds the two event counts, the second
    // the two exposures. The zeros mean no margins.
    WriteDialogItemTable(dialog, DialogItemTable{IDC_CALC_LABEL_2B, IDC_CALC_LABEL_4, IDC_CALC_LABEL_1,
                                                 IDC_CALC_LABEL_2, IDC_CALC_FIELD_1, IDC_CALC_FIELD_4,
                                                 IDC_CALC_FIELD_3, IDC_CALC_FIELD_6, 0, 0, 0, 0});
    EndCalculatorSection(CalculatorSection::Data);
    WriteCalculatorOptionSection(dialog, IDC_CALC_OPTION, 0, 0);

    BeginCalculatorSection(CalculatorSection::Results);
    const uint32_t rateLabels[2] = {IDS_CALC_RATE_GROUP_1, IDS_CALC_RATE_GROUP_2};
    for (int g = 0; g < 2; ++g) {
        WriteCalculatorRatioRow(rateLabels[g], r.rate[g], r.decimals[g]);
        WriteCalculatorRatioIntervalRow(IDS_CALC_RATE_COMPARISON_CI, r.lower[g], r.upper[g], r.decimals[g]);
    }
    WriteCalculatorRatioRow(IDS_CALC_RATE_DIFFERENCE, r.difference, r.differenceDecimals);
    // Both counts 0: no test and no interval; equal rates: an empty cell.
    if (r.differenceLower != kMissingReal)
        WriteCalculatorRatioIntervalRow(IDS_CALC_RATE_COMPARISON_CI, r.differenceLower, r.differenceUpper,
                                        r.differenceDecimals);
    else if (r.chiSquared != kMissingReal)
        WriteCalculatorTextRow(IDS_CALC_RATE_COMPARISON_CI, WideView());
    if (r.p != kMissingReal) {
        WCHAR pText[kCalculatorTextCapacity] = {};
        FormatPValue(true, true, r.p, 4, WideSpan(pText));
        WriteCalculatorTextRow(IDS_CALC_RATE_DIFFERENCE_P, WideView(pText));
    }
    // Left out when group 2 has no events. A limit whose quantile failed is passed on as missing
    // while the ratio is still shown.
    if (r.ratio != kMissingReal) {
        WriteCalculatorNumberRow(IDS_CALC_RATE_RATIO, r.ratio, r.ratioDecimals, true);
        WriteCalculatorIntervalRow(IDS_CALC_RATE_COMPARISON_CI, r.ratioLower, r.ratioUpper, r.ratioDecimals,
                                   WideView());
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
