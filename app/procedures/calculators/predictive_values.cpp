/*
 * Derives both predictive values from typed percentages and writes them with any intervals they
 * have. The inputs become proportions, pass a range check, and go to the two computations together
 * with the optional group sizes. What cannot be computed comes back as kMissingReal, and the row
 * writer leaves out the matching rows, so the handler need not know whether the sizes were typed.
 */
#include "app/procedures/calculators/predictive_values.h"

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/probability/fisher_exact.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The value in percent and, when it has one, its interval.
void WritePredictiveValueRows(uint32_t labelId, double value, double low, double high, int32_t decimals)
{
    // Without a value both rows are dropped; with a value but one limit missing, only the interval
    // row is. The value gets one decimal more than its limits.
    if (value == kMissingReal) return;
    WriteCalculatorNumberRow(labelId, 100.0 * value, decimals + 1, false);
    if (low == kMissingReal || high == kMissingReal) return;
    WriteCalculatorIntervalRow(IDS_LABEL_CI_RECIPROCAL, 100.0 * low, 100.0 * high, decimals, WideView());
}

} // namespace

void CalcPredictiveValues(HWND dialog, SummaryDataInputs& inputs)
{
    const double sensitivity = inputs.ValueA / 100.0;
    const double specificity = inputs.ValueB / 100.0;
    const double prevalence = inputs.ValueC / 100.0;
    // Sensitivity and specificity may be 100 percent but not 0; prevalence must lie strictly
    // between the two, so 100 is refused there. The item numbers do not follow the value letters:
    // ValueB is typed in field 4 and ValueC in field 2. Only the first fault is reported.
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {sensitivity <= 0.0 || sensitivity > 1.0, IDC_CALC_FIELD_1, 244},
        {specificity <= 0.0 || specificity > 1.0, IDC_CALC_FIELD_4, 245},
        {prevalence <= 0.0 || prevalence >= 1.0, IDC_CALC_FIELD_2, 246},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        inputs.Valid = false;
        return;
    }
    double ppv = 0.0, ppvLow = 0.0, ppvHigh = 0.0;
    double npv = 0.0, npvLow = 0.0, npvHigh = 0.0;
    ComputePositivePredictiveValue(prevalence, sensitivity, specificity, inputs.CountA, inputs.CountB, ppv, ppvLow,
                                   ppvHigh);
    ComputeNegativePredictiveValue(prevalence, sensitivity, specificity, inputs.CountA, inputs.CountB, npv, npvLow,
                                   npvHigh);

    BeginCalculatorSection(CalculatorSection::Data);
    // The rows keep the order sensitivity, specificity, prevalence, which is why field 4 comes
    // before field 2.
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_4);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_3, IDC_CALC_FIELD_2);
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WritePredictiveValueRows(IDS_LABEL_POSITIVE_PREDICTIVE_VALUE, ppv, ppvLow, ppvHigh, inputs.ResultDecimals);
    WritePredictiveValueRows(IDS_LABEL_NEGATIVE_PREDICTIVE_VALUE, npv, npvLow, npvHigh, inputs.ResultDecimals);
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
