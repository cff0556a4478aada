#include "app/procedures/calculators/roc_curves_comparison.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

RocCurveComparisonResult ComputeRocCurveComparison(double area1, double se1, double area2, double se2)
{
    RocCurveComparisonResult r{};
    r.difference = area1 - area2;
    r.se = std::hypot(se1, se2);
    r.z = r.difference / r.se;
    r.p = 2.0 * NormalTailProbability(std::fabs(r.z));
    return r;
}

void CalcRocCurveComparison(HWND dialog, SummaryDataInputs& inputs)
{
    const double area1 = inputs.ValueA, se1 = inputs.ValueC;
    const double area2 = inputs.ValueB, se2 = inputs.ValueD;
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {area1 < 0.5 || area1 > 1.0, IDC_CALC_FIELD_1, IDS_CALC_ROC_AREA_RANGE},
        {se1 < 0.0, IDC_CALC_FIELD_3, IDS_CALC_ROC_SE_NEGATIVE},
        {area2 < 0.5 || area2 > 1.0, IDC_CALC_FIELD_4, IDS_CALC_ROC_AREA_RANGE},
        {se2 < 0.0, IDC_CALC_FIELD_6, IDS_CALC_ROC_SE_NEGATIVE},
        {se1 == 0.0 && se2 == 0.0, IDC_CALC_FIELD_6, IDS_CALC_ROC_SE_BOTH_ZERO},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        inputs.Valid = false;
        return;
    }
    const RocCurveComparisonResult r = ComputeRocCurveComparison(area1, se1, area2, se2);
    inputs.PValue = r.p;
    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, r.p, 4, WideSpan(pText));

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_3);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_2);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2B, IDC_CALC_FIELD_4);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_4, IDC_CALC_FIELD_6);
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorNumberRow(IDS_CALC_ROC_DIFFERENCE, r.difference, kAutomaticDecimals, false);
    WriteCalculatorNumberRow(IDS_TTEST_SE_DIFFERENCE, r.se, 3, false);
    WriteCalculatorNumberRow(IDS_KW_JONCKHEERE_Z, r.z, 3, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
