#include "app/procedures/calculators/diagnostic_test.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/fisher_exact.h"
#include "app/probability/incomplete_gamma.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"
#include "platform/user.h"

namespace {

constexpr double kZ = 1.96;
constexpr DiagnosticEstimate kUndefined{kMissingReal, kMissingReal, kMissingReal};

// x of n with its exact interval; undefined without trials.
DiagnosticEstimate ExactProportion(double proportion, double n)
{
    if (!(n > 0.0)) return kUndefined;
    DiagnosticEstimate e{proportion, kMissingReal, kMissingReal};
    BinomialExactConfidenceInterval(95.0, n, proportion, e.lower, e.upper);
    return e;
}

// A likelihood ratio with its interval on the log scale; the interval
// needs both counts of the ratio above 0.
DiagnosticEstimate LikelihoodRatio(double ratio, double first, double firstTotal, double second,
                                   double secondTotal)
{
    DiagnosticEstimate e{ratio, kMissingReal, kMissingReal};
    if (!(first > 0.0 && second > 0.0)) return e;
    const double s = std::sqrt(1.0 / first - 1.0 / firstTotal + 1.0 / second - 1.0 / secondTotal);
    const double log = std::log(ratio);
    e.lower = std::exp(log - kZ * s);
    e.upper = std::exp(log + kZ * s);
    return e;
}

DiagnosticEstimate Scaled(DiagnosticEstimate e, double factor)
{
    if (e.value != kMissingReal) e.value *= factor;
    if (e.lower != kMissingReal) e.lower *= factor;
    if (e.upper != kMissingReal) e.upper *= factor;
    return e;
}

void WriteValueText(double value, WideView unit)
{
    WCHAR text[kCalculatorTextCapacity] = {};
    FormatReal(2, value, 3, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    if (!unit.view().empty()) WriteReportText(kResultText, unit);
}

void WriteRow(uint32_t labelId, const DiagnosticEstimate& e, WideView unit)
{
    WriteDiagnosticStatisticRow(labelId, e.value, e.lower, e.upper, unit);
}

// The margins beside the displayed rows and columns.
void ShowMargins(HWND dialog, int32_t a, int32_t b, int32_t c, int32_t d, bool turned)
{
    SetDialogItemInt(dialog, turned ? IDC_CALC_MARGIN_COLUMN_2 : IDC_CALC_MARGIN_COLUMN_1, a + c);
    SetDialogItemInt(dialog, turned ? IDC_CALC_MARGIN_COLUMN_1 : IDC_CALC_MARGIN_COLUMN_2, b + d);
    SetDialogItemInt(dialog, turned ? IDC_CALC_MARGIN_ROW_2 : IDC_CALC_MARGIN_ROW_1, a + b);
    SetDialogItemInt(dialog, turned ? IDC_CALC_MARGIN_ROW_1 : IDC_CALC_MARGIN_ROW_2, c + d);
}

// The typed prevalence in percent, kMissingReal when the item is empty;
// false after the alert on the item.
bool ReadTypedPrevalence(HWND dialog, double& percent)
{
    percent = kMissingReal;
    if (IsDialogItemEmpty(dialog, IDC_CALC_PREVALENCE)) return true;
    int32_t decimals = 0;
    return ReadCalculatorReal(dialog, IDC_CALC_PREVALENCE, 240, percent, decimals);
}

} // namespace

DiagnosticTestResult ComputeDiagnosticTest(int32_t a, int32_t b, int32_t c, int32_t d, double typedPrevalence)
{
    DiagnosticTestResult r{kUndefined, kUndefined, kUndefined, kUndefined,
                           kUndefined, kUndefined, kUndefined, kUndefined};
    const double diseased = static_cast<double>(a) + c;
    const double healthy = static_cast<double>(b) + d;
    const double n = diseased + healthy;
    if (diseased > 0.0) r.sensitivity = ExactProportion(a / diseased, diseased);
    if (healthy > 0.0) r.specificity = ExactProportion(d / healthy, healthy);
    const double sensitivity = r.sensitivity.value, specificity = r.specificity.value;
    const bool bothKnown = sensitivity != kMissingReal && specificity != kMissingReal;
    if (bothKnown) {
        r.area = ExactProportion((sensitivity + specificity) / 2.0, n);
        if (specificity != 1.0)
            r.positiveRatio = LikelihoodRatio(sensitivity / (1.0 - specificity), a, diseased, b, healthy);
        if (specificity != 0.0)
            r.negativeRatio = LikelihoodRatio((1.0 - sensitivity) / specificity, d, healthy, c, diseased);
    }
    if (typedPrevalence != kMissingReal)
        r.prevalence = DiagnosticEstimate{typedPrevalence, kMissingReal, kMissingReal};
    else if (n > 0.0)
        r.prevalence = ExactProportion(diseased / n, n);
    if (r.prevalence.value != kMissingReal) {
        const int32_t nDiseased = a + c, nHealthy = b + d;
        DiagnosticEstimate& p = r.positiveValue;
        DiagnosticEstimate& q = r.negativeValue;
        ComputePositivePredictiveValue(r.prevalence.value, sensitivity, specificity, nDiseased, nHealthy, p.value,
                                       p.lower, p.upper);
        ComputeNegativePredictiveValue(r.prevalence.value, sensitivity, specificity, nDiseased, nHealthy, q.value,
                                       q.lower, q.upper);
    }
    return r;
}

void WriteDiagnosticStatisticRow(uint32_t labelId, double value, double lower, double upper, WideView unit)
{
    WriteHtml("<tr><th scope='row' class='l'>");
    WCHAR label[kCalculatorTextCapacity] = {};
    LoadUiString(labelId, WideSpan(label));
    WriteReportText(kNormalText, WideView(label));
    WriteHtml("</th><td class='r'>");
    if (value == kMissingReal)
        WriteHtml("&nbsp;");
    else
        WriteValueText(value, unit);
    WriteHtml("</td><td class='r'>");
    if (lower == kMissingReal || upper == kMissingReal) {
        WriteHtml("&nbsp;");
    } else {
        WriteValueText(lower, unit);
        WriteUiLabel(kResultText, IDS_INTERVAL_TO);
        WriteValueText(upper, unit);
    }
    WriteHtml("</td></tr>");
}

void CalcDiagnosticTest(HWND dialog, SummaryDataInputs& inputs)
{
    for (int32_t item = IDC_CALC_MARGIN_COLUMN_1; item <= IDC_CALC_MARGIN_ROW_2; ++item)
        SetDlgItemTextW(dialog, item, u"");
    const int32_t cells[4] = {IDC_CALC_CELL_11, IDC_CALC_CELL_12, IDC_CALC_CELL_21, IDC_CALC_CELL_22};
    int32_t counts[4] = {};
    if (!ReadCalculatorCountTable(dialog, cells, 4, counts)) {
        inputs.Valid = false;
        return;
    }
    // Turned end for end, the displayed cells 12 to 15 hold d, c, b, a.
    const bool turned = CalcDiagnosticOrientation();
    const int32_t a = turned ? counts[3] : counts[0];
    const int32_t b = turned ? counts[2] : counts[1];
    const int32_t c = turned ? counts[1] : counts[2];
    const int32_t d = turned ? counts[0] : counts[3];
    double prevalence = kMissingReal;
    if (!ReadTypedPrevalence(dialog, prevalence)) {
        inputs.Valid = false;
        return;
    }
    const double canonical[2][2] = {{static_cast<double>(a), static_cast<double>(b)},
                                    {static_cast<double>(c), static_cast<double>(d)}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) SetRememberedTableCell(i, j, i == 0 || j == 0 ? 0.0 : canonical[i - 1][j - 1]);
    RememberedCalculatorInputs remembered = ReadRememberedCalculatorInputs();
    remembered.item7044 = prevalence;
    WriteRememberedCalculatorInputs(remembered);
    // A prevalence of 0 or 100% or beyond has no predictive values; the
    // predictive values calculator refuses it with the same message.
    if (prevalence != kMissingReal && !(prevalence > 0.0 && prevalence < 100.0)) {
        AlertDialogItem(dialog, IDC_CALC_PREVALENCE, 246, IDC_CALC_PREVALENCE);
        inputs.Valid = false;
        return;
    }
    ShowMargins(dialog, a, b, c, d, turned);
    const DiagnosticTestResult r =
        ComputeDiagnosticTest(a, b, c, d, prevalence == kMissingReal ? kMissingReal : prevalence / 100.0);

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemTable(dialog, DialogItemTable{IDC_CALC_LABEL_1, IDC_CALC_LABEL_2, IDC_CALC_ROW_HEADING_1,
                                                 IDC_CALC_ROW_HEADING_2, IDC_CALC_CELL_11, IDC_CALC_CELL_12,
                                                 IDC_CALC_CELL_21, IDC_CALC_CELL_22, IDC_CALC_MARGIN_COLUMN_1,
                                                 IDC_CALC_MARGIN_COLUMN_2, IDC_CALC_MARGIN_ROW_1,
                                                 IDC_CALC_MARGIN_ROW_2});
    EndCalculatorSection(CalculatorSection::Data);

    const WideView percent(u"%");
    BeginCalculatorSection(CalculatorSection::Results);
    WriteRow(IDS_ROC_SENSITIVITY, Scaled(r.sensitivity, 100.0), percent);
    WriteRow(IDS_ROC_SPECIFICITY, Scaled(r.specificity, 100.0), percent);
    if (r.area.value != kMissingReal) WriteRow(IDS_CALC_SINGLE_CUTOFF_AUC, r.area, WideView());
    WriteRow(IDS_CALC_POSITIVE_LR, r.positiveRatio, WideView());
    WriteRow(IDS_CALC_NEGATIVE_LR, r.negativeRatio, WideView());
    WriteRow(IDS_LABEL_PREVALENCE, Scaled(r.prevalence, 100.0), percent);
    if (r.prevalence.value != kMissingReal) {
        WriteRow(IDS_LABEL_POSITIVE_PREDICTIVE_VALUE, Scaled(r.positiveValue, 100.0), percent);
        WriteRow(IDS_LABEL_NEGATIVE_PREDICTIVE_VALUE, Scaled(r.negativeValue, 100.0), percent);
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
