#include "app/procedures/calculators/two_means_comparison.h"

#include "app/base/input_alerts.h"
#include "app/probability/two_sample_summary_tests.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The first range fault of the two samples, in the order the fields are
// read: its alert on its item; false when there is one.
bool SamplesInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {inputs.ValueC <= 0.0, IDC_CALC_FIELD_2, 226},
        {inputs.ValueE < 2.0, IDC_CALC_FIELD_3, 233},
        {inputs.ValueD <= 0.0, IDC_CALC_FIELD_5, 226},
        {inputs.ValueF < 2.0, IDC_CALC_FIELD_6, 233},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        return false;
    }
    return true;
}

} // namespace

void CalcMeanComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!SamplesInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    TwoSampleTTestResult r{};
    WCHAR pText[kCalculatorTextCapacity] = {};
    ComputeTTestEqualVariances(inputs.ValueA, inputs.ValueB, inputs.ValueC * inputs.ValueC,
                               inputs.ValueD * inputs.ValueD, IntegerPartOfSize(inputs.ValueE),
                               IntegerPartOfSize(inputs.ValueF), r, WideSpan(pText));
    inputs.PValue = r.p;

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_2);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_3, IDC_CALC_FIELD_3);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_2);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_4, IDC_CALC_FIELD_4);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_5, IDC_CALC_FIELD_5);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_6, IDC_CALC_FIELD_6);
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorNumberRow(IDS_REGRESSION_DIFFERENCE, r.difference, inputs.ResultDecimals, true);
    WriteCalculatorNumberRow(IDS_TTEST_POOLED_SD, r.pooledSd, inputs.ResultDecimals, true);
    WriteCalculatorNumberRow(IDS_FREQ_STANDARD_ERROR, r.se, inputs.ResultDecimals, true);
    WriteCalculatorIntervalRow(IDS_LABEL_CI_RECIPROCAL, r.low, r.high, inputs.ResultDecimals, WideView());
    WriteCalculatorNumberRow(IDS_CALC_T_STATISTIC, r.t, 3, false);
    WriteCalculatorNumberRow(IDS_CALC_DEGREES_OF_FREEDOM, r.df, 0, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
