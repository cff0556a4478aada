#include "app/procedures/calculators/two_proportions_comparison.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

bool SamplesInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {inputs.ValueA > 100.0 || inputs.ValueA < 0.0, IDC_CALC_FIELD_1, 227},
        {inputs.ValueE < 1.0, IDC_CALC_FIELD_3, 247},
        {inputs.ValueB > 100.0 || inputs.ValueB < 0.0, IDC_CALC_FIELD_4, 227},
        {inputs.ValueF < 1.0, IDC_CALC_FIELD_6, 247},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        return false;
    }
    return true;
}

double Square(double x) { return x * x; }

} // namespace

ProportionComparisonResult CompareTwoProportions(double p1, double n1, double p2, double n2)
{
    ProportionComparisonResult r{};
    const double x1 = p1 * n1;
    const double m1 = (1.0 - p1) * n1;
    const double x2 = p2 * n2;
    const double m2 = (1.0 - p2) * n2;
    r.difference = 100.0 * std::fabs(p1 - p2);
    double l1 = 0.0, u1 = 0.0, l2 = 0.0, u2 = 0.0;
    ProportionConfidenceInterval(true, x1, n1, l1, u1);
    ProportionConfidenceInterval(true, x2, n2, l2, u2);
    // The limits of the absolute difference: the larger proportion's lower
    // and the smaller's upper distance make the lower limit.
    const double below1 = Square(p1 - l1), above1 = Square(u1 - p1);
    const double below2 = Square(p2 - l2), above2 = Square(u2 - p2);
    if (p1 > p2) {
        r.lower = r.difference - 100.0 * std::sqrt(below1 + above2);
        r.upper = r.difference + 100.0 * std::sqrt(below2 + above1);
    } else {
        r.lower = r.difference - 100.0 * std::sqrt(below2 + above1);
        r.upper = r.difference + 100.0 * std::sqrt(below1 + above2);
    }
    r.chiSquared = kMissingReal;
    r.p = kMissingReal;
    if (x1 + x2 == 0.0 || x1 + m1 == 0.0 || x2 + m2 == 0.0 || m1 + m2 == 0.0) return r;
    const double n = n1 + n2;
    const double chi = Square(x1 * m2 - x2 * m1) * (n - 1.0) / ((x1 + x2) * (m1 + m2) * (x1 + m1) * (x2 + m2));
    // Sizes so large that the products leave the range: no test rather
    // than an infinite or undefined statistic.
    if (!std::isfinite(chi)) return r;
    r.tested = true;
    r.chiSquared = chi;
    if (!ChiSquaredUpperTail(1, chi, r.p)) r.p = kMissingReal;
    return r;
}

void CalcProportionComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!SamplesInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    const ProportionComparisonResult r =
        CompareTwoProportions(inputs.ValueA / 100.0, inputs.ValueE, inputs.ValueB / 100.0, inputs.ValueF);

    WriteTwoSampleDataSection(dialog);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorNumberUnitRow(IDS_REGRESSION_DIFFERENCE, r.difference, inputs.ResultDecimals, false, WideView(u"%"));
    WriteCalculatorIntervalRow(IDS_CALC_DIFFERENCE_CI, r.lower, r.upper, inputs.ResultDecimals, WideView(u"%"));
    if (r.tested) {
        inputs.PValue = r.p;
        WCHAR pText[kCalculatorTextCapacity] = {};
        FormatPValue(true, true, r.p, 4, WideSpan(pText));
        WriteCalculatorNumberRow(IDS_FREQ_CHI_SQUARED, r.chiSquared, 3, false);
        WriteCalculatorNumberRow(IDS_CALC_DEGREES_OF_FREEDOM, 1, 0, false);
        WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
