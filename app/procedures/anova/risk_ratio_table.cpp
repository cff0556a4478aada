/*
 * Turns the four cells of a 2x2 table into a relative risk, a number needed to treat and an odds
 * ratio, and writes the tables for both choices of numerator group. All the numbers are computed
 * while the page is written; changing the selector afterwards only switches which block is
 * displayed. The option values and element ids are therefore a contract between the script text
 * and the markup written at the end. The record of the running frequency table supplies the counts
 * and decides which tables appear.
 */
#include "app/procedures/anova/risk_ratio_table.h"

#include <algorithm>
#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/anova/fisher_mcnemar_table.h"
#include "app/procedures/anova/frequency_tables.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"

namespace {

constexpr int32_t kRatioDigits = 4;
constexpr int32_t kStatisticDigits = 3;
constexpr int32_t kPDigits = 4;
constexpr int32_t kOptionWidth = 10;
constexpr double kZ95 = 1.96;
// One block of the two is hidden: its lines do not count toward the
// page's height.
constexpr int32_t kHiddenBlockLines = 8;

// The Wald interval of a log ratio with its z and two-sided P; z and P
// missing when the standard error is 0.
void LogRatioInterval(double ratio, double se, double& lower, double& upper, double& z, double& p)
{
    // The interval is symmetric on the log scale, not around the ratio itself. A ratio of 2 with a
    // standard error of 0.5 has the logarithm 0.693, limits at -0.287 and 1.673, and so an
    // interval of about 0.75 to 5.33, with z = 1.386.
    const double log = CheckedLn(ratio);
    lower = CheckedExp(log - kZ95 * se);
    upper = CheckedExp(log + kZ95 * se);
    z = p = kMissingReal;
    // For the relative risk this happens when both groups consist of events only: the ratio is 1
    // and its interval shrinks to that point.
    if (se == 0.0) return;
    // The sign is dropped so that doubling the one tail gives the two-sided P; the direction shows
    // only in the ratio.
    z = std::fabs(log) / se;
    p = 2.0 * NormalTailProbability(z);
}

void BeginRow(uint32_t labelId, bool first)
{
    // Only the first row sets the width of the label column, which the rows after it share.
    WriteHtml(first ? "<tr><th class='thll' width=130>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void WriteRatioRows(uint32_t labelId, double ratio, double lower, double upper, double z, double p)
{
    BeginRow(labelId, true);
    WriteNumberNowrap(ratio, kRatioDigits);
    WriteHtml("</td></tr>");
    BeginRow(IDS_LABEL_CI_RECIPROCAL, false);
    WriteConfidenceInterval(false, lower, upper, kRatioDigits);
    WriteHtml("</td></tr>");
    // With no standard error z and P are both missing, and the table ends after the interval.
    if (z == kMissingReal) return;
    BeginRow(IDS_FREQ_Z_STATISTIC, false);
    WriteNumberNowrap(z, kStatisticDigits);
    WriteHtml("</td></tr>");
    BeginRow(IDS_LABEL_SIGNIFICANCE_LEVEL, false);
    WCHAR text[64] = {};
    FormatPValue(true, false, p, kPDigits, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</td></tr>");
}

// |x| with three decimals, trailing zeros removed, and whether it is a
// harm or a benefit.
void WriteNntLimit(double x)
{
    WCHAR text[64] = {};
    FormatSignificant(std::fabs(x), kStatisticDigits, WideSpan(text));
    TrimTrailingZeros(WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteUiLabel(kResultText, x < 0 ? IDS_FREQ_NNT_HARM : IDS_FREQ_NNT_BENEFIT);
}

void WriteNntRows(const RiskRatioResult& r)
{
    // The caller must rule out a difference of 0. A positive difference means the numerator group
    // has the lower risk, which is labelled a benefit.
    const double nnt = 1.0 / r.difference;
    BeginRow(nnt >= 0 ? IDS_FREQ_NNT_BENEFIT_LABEL : IDS_FREQ_NNT_HARM_LABEL, false);
    WriteNumberNowrap(std::fabs(nnt), kStatisticDigits);
    WriteHtml("</td></tr>");
    // A limit of exactly 0 has no reciprocal, so the interval row is left out.
    if (r.differenceLower == 0.0 || r.differenceUpper == 0.0) return;
    double low = 1.0 / r.differenceLower, high = 1.0 / r.differenceUpper;
    // Reciprocals reverse the order of limits with the same sign: 0.05 and 0.25 become 20 and 4
    // and are swapped. Limits of -0.05 and 0.25 become -20 and 4, already in order, and are
    // written as 20 harm, through infinity, to 4 benefit.
    if (low > high) std::swap(low, high);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI_RECIPROCAL);
    WriteHtml("</th><td class='r'>");
    WriteNntLimit(low);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    if (low < 0 && high > 0) {
        WriteReportText(kResultText, u"&#8734;");
        WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    }
    WriteNntLimit(high);
    WriteHtml("</td></tr>");
}

void WriteOption(int32_t value, const frequency_tables::CategoryEntry* category, bool selected)
{
    // The selected flag matters for option 2 only; option 1 is written without it in either case.
    WriteHtml(value == 1 ? "<option value='1'>" : selected ? "<option value='2' selected>" : "<option value='2'>");
    WCHAR text[kNameCapacity] = {};
    GetCategoryText(category, WideSpan(text));
    PadWithBlanks(WideSpan(text), kOptionWidth);
    // An option holds text only: no class span around it.
    DisableReportSpans();
    WriteReportText(kResultText, WideView(text));
    EnableReportSpans();
    WriteHtml("</option>");
}

// Relies on the ids selectOpt, S1 and S2 and on the option values 1 and 2 as the report writes
// them; a change on one side must be made on the other.
constexpr const char* kSelectScript =
    "<script type=\"text/javascript\">"
    "function jsFunction(){ "
    "var myselect = document.getElementById(\"selectOpt\"); "
    "var selection= myselect.options[myselect.selectedIndex].value; "
    "var hbox=0; "
    "var sbox=0; "
    "  if (selection==2) { "
    "    hbox= document.getElementById(\"S1\"); "
    "    sbox= document.getElementById(\"S2\"); "
    "  } else { "
    "    sbox= document.getElementById(\"S1\"); "
    "    hbox= document.getElementById(\"S2\");   "
    "  }   "
    "  sbox.style.display=\"inline-block\"; "
    "  hbox.style.display=\"none\"; "
    "}  "
    "</script> ";

} // namespace

void ComputeRiskRatios(double a, double b, double c, double d, RiskRatioResult& r)
{
    {
        // A copy in its own scope, because the two measures correct for zeros under different
        // rules. With cells 5, 0, 3, 2 the relative risk uses them as they are, 1 / 0.6 = 1.67,
        // while the odds ratio adds 0.5 to each: 5.5 * 2.5 / (0.5 * 3.5) = 7.86.
        double A = a, B = b, C = c, D = d;
        if (A == 0 || C == 0) A += 0.5, B += 0.5, C += 0.5, D += 0.5;
        const double n1 = A + B, n2 = C + D, p1 = A / n1, p2 = C / n2;
        r.relativeRisk = p1 / p2;
        const double se = CheckedSqrt(1.0 / A - 1.0 / n1 + 1.0 / C - 1.0 / n2);
        LogRatioInterval(r.relativeRisk, se, r.riskLower, r.riskUpper, r.riskZ, r.riskP);
        // Formed from the corrected cells too, so a group without events enters with a small risk
        // above 0.
        r.difference = p2 - p1;
        const double seDifference = CheckedSqrt(p1 * (1.0 - p1) / n1 + p2 * (1.0 - p2) / n2);
        r.differenceLower = r.difference - kZ95 * seDifference;
        r.differenceUpper = r.difference + kZ95 * seDifference;
    }
    double A = a, B = b, C = c, D = d;
    if (A == 0 || B == 0 || C == 0 || D == 0) A += 0.5, B += 0.5, C += 0.5, D += 0.5;
    r.oddsRatio = A * D / (B * C);
    const double se = CheckedSqrt(1.0 / A + 1.0 / B + 1.0 / C + 1.0 / D);
    LogRatioInterval(r.oddsRatio, se, r.oddsLower, r.oddsUpper, r.oddsZ, r.oddsP);
}

void PadWithBlanks(WideSpan text, int32_t width)
{
    WCHAR* s = text.data();
    int32_t n = 0;
    while (s[n]) ++n;
    // One place is kept for the terminator. "Yes" padded to 10 gets 7 blanks; for a text already
    // that long the loop does nothing and the terminator is rewritten in place.
    const int32_t last = std::min<int32_t>(width, static_cast<int32_t>(text.capacity()) - 1);
    while (n < last) s[n++] = u' ';
    s[n] = 0;
}

void WriteRiskRatioTables(double a, double b, double c, double d)
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    RiskRatioResult r{};
    ComputeRiskRatios(a, b, c, d, r);
    if (t->showRelativeRisk) {
        BeginReportTable(t->reportWidth);
        WriteRatioRows(IDS_FREQ_RELATIVE_RISK, r.relativeRisk, r.riskLower, r.riskUpper, r.riskZ, r.riskP);
        // The number needed to treat is the reciprocal of the difference, so equal risks get no
        // such rows.
        if (t->showNumberNeededToTreat && r.difference != 0.0) WriteNntRows(r);
        EndReportTable();
    }
    if (t->showOddsRatio) {
        BeginReportTable(t->reportWidth);
        WriteRatioRows(IDS_FREQ_ODDS_RATIO, r.oddsRatio, r.oddsLower, r.oddsUpper, r.oddsZ, r.oddsP);
        EndReportTable();
    }
}

void WriteRelativeRiskReport()
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    BeginHeading(2);
    WriteUiLabel(kNormalText, kFrequencyTableModes[kRelativeRiskMode - 1].titleId);
    EndHeading();
    // When this returns true the report ends after its heading, before the cells at the fixed
    // indices 1 and 2 are read.
    if (Require2x2Table()) return;
    WriteHtml("<p style='margin-top:6px; margin-bottom:6px; vertical-align:middle' class='indent'>");
    BeginEmphasis();
    WriteUiStringHtml(IDS_FREQ_NUMERATOR_GROUP);
    EndEmphasis();
    WriteHtml(kSelectScript);
    WriteHtml("<select onchange='jsFunction()' id='selectOpt' style='vertical-align:middle; '>");
    WriteOption(1, t->rowCategories[1], false);
    // Option 2 must be the one preselected, because S2 is the block visible at first and the
    // script runs only when the selection changes.
    WriteOption(2, t->rowCategories[2], true);
    WriteHtml("</select></p>");
    const auto& O = t->counts;
    WriteHtml("<div id='S1' style='display: none; margin-top:3px;'>");
    WriteRiskRatioTables(O[1][2], O[1][1], O[2][2], O[2][1]);
    WriteHtml("</div><div id='S2' style='display:inline-block;'>");
    // The same cells with the groups exchanged: both ratios become the reciprocals of those in S1
    // and the risk difference changes its sign, turning a benefit into a harm. Within each group
    // the event count from column 2 comes first.
    WriteRiskRatioTables(O[2][2], O[2][1], O[1][2], O[1][1]);
    WriteHtml("</div>");
    AddReportLineCount(-kHiddenBlockLines);
}
