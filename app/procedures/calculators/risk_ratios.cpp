#include "app/procedures/calculators/risk_ratios.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

constexpr double kZ95 = 1.96;

bool CountsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    const struct {
        double value;
        int32_t item;
    } counts[] = {
        {inputs.ValueA, IDC_CALC_FIELD_1},
        {inputs.ValueE, IDC_CALC_FIELD_3},
        {inputs.ValueB, IDC_CALC_FIELD_4},
        {inputs.ValueF, IDC_CALC_FIELD_6},
    };
    for (const auto& count : counts) {
        if (count.value >= 0.0) continue;
        AlertDialogItem(dialog, count.item, 236, count.item);
        return false;
    }
    return true;
}

bool GroupsHaveSubjects(double a, double b, double c, double d) { return a + b > 0.0 && c + d > 0.0; }

// The interval, z and P of a log-scale estimate with its SE.
void FinishLogEstimate(double estimate, double se, RiskRatioEstimate& r)
{
    r.defined = true;
    r.ratio = estimate;
    const double log = std::log(estimate);
    r.lower = std::exp(log - kZ95 * se);
    r.upper = std::exp(log + kZ95 * se);
    r.z = kMissingReal;
    r.p = kMissingReal;
    if (se == 0.0) return;
    r.z = std::fabs(log) / se;
    r.p = 2.0 * NormalTailProbability(r.z);
}

void WriteData(HWND dialog)
{
    WriteTwoSampleDataSection(dialog);
}

void WriteEstimateRows(uint32_t labelId, const RiskRatioEstimate& r, SummaryDataInputs& inputs)
{
    WriteCalculatorNumberRow(labelId, r.ratio, 4, false);
    WriteCalculatorIntervalRow(IDS_LABEL_CI_RECIPROCAL, r.lower, r.upper, 4, WideView());
    if (r.z == kMissingReal) return;
    inputs.PValue = r.p;
    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, r.p, 4, WideSpan(pText));
    WriteCalculatorNumberRow(IDS_FREQ_Z_STATISTIC, r.z, 3, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
}

// |x| with three decimals, trailing zeros removed, and whether it is a
// harm or a benefit.
void WriteNntLimit(double x)
{
    WCHAR text[64] = {};
    FormatSignificant(std::fabs(x), 3, WideSpan(text));
    TrimTrailingZeros(WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteUiLabel(kResultText, x < 0.0 ? IDS_FREQ_NNT_HARM : IDS_FREQ_NNT_BENEFIT);
}

void WriteNntRows(const RiskRatioEstimate& r)
{
    if (r.difference == 0.0) return;
    const double nnt = 1.0 / r.difference;
    WriteCalculatorNumberRow(nnt >= 0.0 ? IDS_FREQ_NNT_BENEFIT_LABEL : IDS_FREQ_NNT_HARM_LABEL, std::fabs(nnt), 3,
                             false);
    if (r.differenceLower == 0.0 || r.differenceUpper == 0.0) return;
    double low = 1.0 / r.differenceLower;
    double high = 1.0 / r.differenceUpper;
    OrderReals(low, high);
    // The label as the other result rows write theirs.
    FixedString<kCalculatorTextCapacity> label;
    LoadResultLabel(IDS_LABEL_CI_RECIPROCAL, label);
    WriteHtml("<tr><th scope='row' class='l'>");
    WriteReportText(kNormalText, label.view());
    WriteHtml("</th><td class='r'>");
    WriteNntLimit(low);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    // The difference's interval holds 0: the number runs through infinity.
    if (low < 0.0 && high > 0.0) {
        WriteHtml("&#8734;");
        WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    }
    WriteNntLimit(high);
    WriteHtml("</td></tr>");
}

} // namespace

RiskRatioEstimate ComputeRelativeRisk(double a, double b, double c, double d)
{
    RiskRatioEstimate r{};
    if (!GroupsHaveSubjects(a, b, c, d)) return r;
    if (a == 0.0 || c == 0.0) {
        a += 0.5;
        b += 0.5;
        c += 0.5;
        d += 0.5;
    }
    const double r1 = a / (a + b);
    const double r2 = c / (c + d);
    const double se = std::sqrt(1.0 / a - 1.0 / (a + b) + 1.0 / c - 1.0 / (c + d));
    FinishLogEstimate(r1 / r2, se, r);
    r.difference = r2 - r1;
    const double seDifference = std::sqrt((1.0 - r2) * r2 / (c + d) + (1.0 - r1) * r1 / (a + b));
    r.differenceLower = r.difference - kZ95 * seDifference;
    r.differenceUpper = r.difference + kZ95 * seDifference;
    return r;
}

RiskRatioEstimate ComputeOddsRatio(double a, double b, double c, double d)
{
    RiskRatioEstimate r{};
    if (!GroupsHaveSubjects(a, b, c, d)) return r;
    if (a == 0.0 || b == 0.0 || c == 0.0 || d == 0.0) {
        a += 0.5;
        b += 0.5;
        c += 0.5;
        d += 0.5;
    }
    const double se = std::sqrt(1.0 / a + 1.0 / c + 1.0 / b + 1.0 / d);
    FinishLogEstimate((a * d) / (c * b), se, r);
    return r;
}

void CalcRelativeRisk(HWND dialog, SummaryDataInputs& inputs)
{
    if (!CountsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    WriteData(dialog);
    const RiskRatioEstimate r = ComputeRelativeRisk(inputs.ValueA, inputs.ValueE, inputs.ValueB, inputs.ValueF);
    if (!r.defined) {
        WriteCalculatorWarningSection(IDS_TWOSAMPLE_TOO_FEW_VALUES);
    } else {
        BeginCalculatorSection(CalculatorSection::Results);
        WriteEstimateRows(IDS_FREQ_RELATIVE_RISK, r, inputs);
        if (CalcNntOption()) WriteNntRows(r);
        EndCalculatorSection(CalculatorSection::Results);
    }
    WriteCalculatorComment(dialog);
}

void CalcOddsRatio(HWND dialog, SummaryDataInputs& inputs)
{
    if (!CountsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    WriteData(dialog);
    const RiskRatioEstimate r = ComputeOddsRatio(inputs.ValueA, inputs.ValueE, inputs.ValueB, inputs.ValueF);
    if (!r.defined) {
        WriteCalculatorWarningSection(IDS_TWOSAMPLE_TOO_FEW_VALUES);
    } else {
        BeginCalculatorSection(CalculatorSection::Results);
        WriteEstimateRows(IDS_FREQ_ODDS_RATIO, r, inputs);
        EndCalculatorSection(CalculatorSection::Results);
    }
    WriteCalculatorComment(dialog);
}
