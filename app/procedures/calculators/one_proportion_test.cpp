/*
 * Tests a typed percentage against a null percentage and writes the page. Percentages are checked
 * as typed, divided by 100 for the computation, and multiplied by 100 again for the interval. The
 * range check comes before the first section, so refused input writes no part of the page.
 */
#include "app/procedures/calculators/one_proportion_test.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The first range fault, in the order the fields are read: its alert on
// its item; false when there is one.
bool InputsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    // A null percentage of 0 or 100 passes the range test but has its own alert, because it makes
    // the standard error 0 and z a division by zero. An observed 0 or 100 is accepted. The size
    // must be at least 1.
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {inputs.ValueA > 100.0 || inputs.ValueA < 0.0, IDC_CALC_FIELD_1, 227},
        {inputs.ValueC < 1.0, IDC_CALC_FIELD_3, 247},
        {inputs.ValueB > 100.0 || inputs.ValueB < 0.0, IDC_CALC_FIELD_4, 227},
        {inputs.ValueB == 0.0, IDC_CALC_FIELD_4, 2934},
        {inputs.ValueB == 100.0, IDC_CALC_FIELD_4, 2935},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        return false;
    }
    return true;
}

} // namespace

// With p = 0.6, n = 100 and p0 = 0.5 the interval is taken for a count of 60; the standard error
// is sqrt(0.25 / 100) = 0.05, z is 0.1 / 0.05 = 2, and P is twice the tail beyond 2, about 0.0455.
OneProportionTestResult ComputeOneProportionTest(double p, double n, double p0)
{
    OneProportionTestResult r{};
    ProportionConfidenceInterval(false, p * n, n, r.lower, r.upper);
    // The standard error comes from the null proportion, not the observed one, so the interval and
    // the test need not agree at the 5% level.
    const double se = std::sqrt(p0 * (1.0 - p0) / n);
    r.z = std::fabs(p - p0) / se;
    r.p = 2.0 * NormalTailProbability(r.z);
    return r;
}

void CalcOneProportionTest(HWND dialog, SummaryDataInputs& inputs)
{
    if (!InputsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_3, IDC_CALC_FIELD_3);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_4, IDC_CALC_FIELD_4);
    EndCalculatorSection(CalculatorSection::Data);

    const OneProportionTestResult r = ComputeOneProportionTest(inputs.ValueA / 100.0, inputs.ValueC,
                                                               inputs.ValueB / 100.0);
    inputs.PValue = r.p;
    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, r.p, 4, WideSpan(pText));

    BeginCalculatorSection(CalculatorSection::Results);
    const int32_t decimals = inputs.ResultDecimals + 1;
    // A missing limit is passed on as it is; multiplied by 100 it would no longer equal
    // kMissingReal and would be taken for a number.
    const double lower = r.lower == kMissingReal ? kMissingReal : 100.0 * r.lower;
    const double upper = r.upper == kMissingReal ? kMissingReal : 100.0 * r.upper;
    WriteCalculatorIntervalRow(IDS_CALC_PROPORTION_EXACT_CI, lower, upper, decimals, WideView(u"%"));
    WriteCalculatorNumberRow(IDS_KW_JONCKHEERE_Z, r.z, 3, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
