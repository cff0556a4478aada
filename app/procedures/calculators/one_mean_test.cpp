/*
 * Tests a typed mean against a test value and writes the page. The handler refuses a standard
 * deviation or size the formulas cannot take before it computes or writes anything, so the
 * computation relies on its caller for these limits. The typed figures are shown from the dialog
 * items, the results from the returned struct.
 */
#include "app/procedures/calculators/one_mean_test.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

// With mean 105, SD 10, n 25 and test value 100, df is 24 and the standard error 2; the critical
// value 2.064 gives 100.87 to 109.13, and t is 5 * 5 / 10 = 2.5. The SD must be above 0 and n at
// least 2, or t divides by zero or df falls below 1.
OneMeanTestResult ComputeOneMeanTest(double mean, double sd, double n, double testValue)
{
    OneMeanTestResult r{};
    // The interval and P take whole degrees of freedom; the page shows the
    // same df, also for a size typed with decimals.
    r.df = IntegerPartOfSize(n) - 1;
    const double t95 = TCriticalValue95(r.df);
    const double se = sd / std::sqrt(n);
    r.lower = mean - t95 * se;
    r.upper = mean + t95 * se;
    r.difference = mean - testValue;
    // The sign is dropped because P is two-sided; r.difference keeps the direction.
    r.t = std::fabs(std::sqrt(n) * (mean - testValue) / sd);
    TTwoSidedProbability(r.df, r.t, r.p);
    return r;
}

void CalcOneMeanTest(HWND dialog, SummaryDataInputs& inputs)
{
    if (inputs.ValueC <= 0.0) {
        AlertDialogItem(dialog, IDC_CALC_FIELD_2, 226, IDC_CALC_FIELD_2);
        inputs.Valid = false;
        return;
    }
    // A size of 1.9 is refused, while 2 passes and leaves one degree of freedom.
    if (inputs.ValueE < 2.0) {
        AlertDialogItem(dialog, IDC_CALC_FIELD_3, 233, IDC_CALC_FIELD_3);
        inputs.Valid = false;
        return;
    }
    // The letters do not follow the argument order: ValueB, the test value, goes last.
    const OneMeanTestResult r = ComputeOneMeanTest(inputs.ValueA, inputs.ValueC, inputs.ValueE, inputs.ValueB);
    inputs.PValue = r.p;
    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, r.p, 4, WideSpan(pText));

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_2);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_3, IDC_CALC_FIELD_3);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_4, IDC_CALC_FIELD_4);
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorIntervalRow(IDS_CALC_MEAN_CI, r.lower, r.upper, inputs.ResultDecimals, WideView());
    WriteCalculatorNumberRow(IDS_REGRESSION_DIFFERENCE, r.difference, inputs.ResultDecimals, true);
    WriteCalculatorNumberRow(IDS_CALC_DF, r.df, 0, false);
    WriteCalculatorNumberRow(IDS_CALC_T_STATISTIC, r.t, 3, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
