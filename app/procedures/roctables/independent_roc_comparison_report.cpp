#include "app/procedures/roctables/independent_roc_comparison_report.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/roctables/independent_roc_comparison.h"
#include "app/procedures/roctables/roc_shared.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = IndependentRocCurveComparisonRecord;

constexpr int32_t kFirstWidth = 150;
constexpr double kSignificance = 0.05;
constexpr double kZ95 = 1.96;

bool Missing(double x) { return x == kMissingReal || !std::isfinite(x); }

void Totals(const R& r, int32_t& positives, int32_t& negatives)
{
    positives = negatives = 0;
    for (int32_t k = 1; k <= r.sampleCount; ++k) {
        positives += r.samples[k]->positiveCount;
        negatives += r.samples[k]->negativeCount;
    }
}

void NumberCell(double x)
{
    WriteHtml("<td class='r'>");
    WriteNumberNowrap(x, 3);
    WriteHtml("</td>");
}

void DashCell(const char* open = "<td class='r'>")
{
    WriteHtml(open);
    WriteReportText(kResultText, WideView(u"-"));
    WriteHtml("</td>");
}

void SampleName(const RocSample& s)
{
    WCHAR name[kNameCapacity] = {};
    GetRocSampleName(s, WideSpan(name));
    WriteReportText(kResultText, WideView(name));
}

// "<tr><th class='thll'>" label "</th>" and the value cell's opening.
void LabelCell(uint32_t id, const char* value = "<td class='r'>")
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th>");
    WriteHtml(value);
}

void WriteGroupTable(const R& r)
{
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th class='thtl' style='vertical-align:bottom'>");
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.groupingVariable), WideSpan(label));
    WriteReportText(kNormalText, WideView(label));
    WriteHtml("</th><th class='thtr' style='vertical-align:bottom'>N+</th>"
              "<th class='thtr' style='vertical-align:bottom'>N-</th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_LABEL_AUC);
    WriteHtml("</th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_LABEL_STANDARD_ERROR);
    WriteHtml(" <sup>a</sup></th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml(" <sup>b</sup></th></tr>");
    for (int32_t k = 1; k <= r.sampleCount; ++k) WriteRocSampleRow(r, *r.samples[k]);
    EndReportTable();
    WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
    WriteUiLabel(kNormalText, r.seMethod == 0 ? IDS_ROC_FOOTNOTE_HANLEY : IDS_ROC_FOOTNOTE_DELONG);
    WriteHtml("</p><p class='small'>&nbsp;<sup>b</sup> ");
    WriteUiLabel(kNormalText, r.ciMethod == 0 ? IDS_ROC_FOOTNOTE_BINOMIAL : IDS_ROC_FOOTNOTE_NORMAL);
    WriteHtml("</p>");
}

void WritePair(const RocSample& a, const RocSample& b)
{
    WriteHtml("<tr><th class='thll' colspan=2>");
    SampleName(a);
    WriteHtml(" &#126; ");
    SampleName(b);
    WriteHtml("</th></tr>");
    const RocAreaDifference c = CompareRocAreas(a, b);
    LabelCell(IDS_ROC_COMPARISON_DIFFERENCE);
    if (!c.exists) {
        WriteReportText(kResultText, WideView(u"-"));
        WriteHtml("</td></tr>");
        return;
    }
    WriteNumberNowrap(c.d, 3);
    WriteHtml("</td></tr>");
    if (!c.seExists) {
        // Without a standard error of either area the difference stands
        // alone: nothing is tested.
        constexpr uint32_t kUntested[] = {IDS_ROC_COMPARISON_DIFFERENCE_SE, IDS_LABEL_CONFIDENCE_INTERVAL_95,
                                          IDS_FREQ_Z_STATISTIC, IDS_LABEL_SIGNIFICANCE_LEVEL};
        for (uint32_t id : kUntested) {
            LabelCell(id, "");
            DashCell();
            WriteHtml("</tr>");
        }
        return;
    }
    WriteHtml("<tr><th class='thll' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ROC_COMPARISON_DIFFERENCE_SE);
    WriteHtml("</th><td class='r' style='vertical-align:bottom'>");
    WriteNumberNowrap(c.standardError, 3);
    WriteHtml("</td></tr>");
    LabelCell(IDS_LABEL_CONFIDENCE_INTERVAL_95);
    WriteConfidenceInterval(false, c.lower, c.upper, 3);
    WriteHtml("</td></tr>");
    if (c.standardError != 0.0) {
        LabelCell(IDS_FREQ_Z_STATISTIC);
        WriteNumberNowrap(c.z, 3);
        WriteHtml("</td></tr>");
    }
    LabelCell(IDS_LABEL_SIGNIFICANCE_LEVEL, "");
    WriteNumberCell(kSignificance, true, true, c.p, 4, false, 1);
    WriteHtml("</tr>");
}

void WritePairTable(const R& r)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_ROC_COMPARISON_PAIRS);
    EndHeading();
    BeginReportTable(r.reportWidth);
    for (int32_t i = 1; i < r.sampleCount; ++i)
        for (int32_t j = i + 1; j <= r.sampleCount; ++j) WritePair(*r.samples[i], *r.samples[j]);
    EndReportTable();
}

void Footer(const R& r)
{
    BeginReportFooter(r.reportWidth);
    EndReportFooter(-1);
}

} // namespace

void GetRocSampleName(const RocSample& s, WideSpan name)
{
    if (s.label && s.label[0] != 0) {
        CopyString(name, WideView(s.label));
    } else if (s.groupText) {
        CopyString(name, WideView(s.groupText));
    } else {
        FormatReal(2, s.groupValue, 2, name);
        TrimTrailingZeros(name);
    }
}

bool HasEnoughRocCases(const R& r)
{
    int32_t positives = 0, negatives = 0;
    Totals(r, positives, negatives);
    return r.sampleCount > 0 && positives >= 2 && negatives >= 2;
}

RocAreaDifference CompareRocAreas(const RocSample& a, const RocSample& b)
{
    RocAreaDifference c{};
    c.exists = !Missing(a.area) && !Missing(b.area);
    if (!c.exists) return c;
    c.d = std::fabs(a.area - b.area);
    c.seExists = !Missing(a.standardError) && !Missing(b.standardError);
    if (!c.seExists) return c;
    c.standardError = std::sqrt(a.standardError * a.standardError + b.standardError * b.standardError);
    c.lower = c.d - kZ95 * c.standardError;
    c.upper = c.d + kZ95 * c.standardError;
    c.z = c.standardError != 0.0 ? c.d / c.standardError : 0.0;
    c.p = 2.0 * NormalTailProbability(c.z);
    return c;
}

void WriteRocSampleRow(const R& r, const RocSample& s)
{
    WriteHtml("<tr><td class='l'>");
    SampleName(s);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(s.positiveCount, 0);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(s.negativeCount, 0);
    WriteHtml("</td>");
    if (s.positiveCount < 2 || s.negativeCount < 2 || Missing(s.area)) {
        DashCell();
        DashCell();
        DashCell();
        WriteHtml("</tr>");
        return;
    }
    NumberCell(s.area);
    if (Missing(s.standardError))
        DashCell();
    else
        NumberCell(s.standardError);
    double lower = 0.0, upper = 0.0;
    RocAreaInterval(r.ciMethod, s.area, s.standardError, s.positiveCount + s.negativeCount, lower, upper);
    WriteHtml("<td class='r'>");
    WriteConfidenceInterval(false, lower, upper, 3);
    WriteHtml("</td></tr>");
}

void WriteIndependentRocCurveComparisonReport(R& r)
{
    r.reportWidth = ReportValueForLanguage(400, WideView(u"ru:440"));
    BeginReportTable(r.reportWidth);
    WriteVariableRows(kFirstWidth, IDS_COCHRAN_VARIABLE, WideView(r.variable), false,
                      IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(r.classificationVariable), false, IDS_LABEL_FILTER,
                      WideView(r.filter));
    EndReportTable();
    int32_t positives = 0, negatives = 0;
    Totals(r, positives, negatives);
    WriteFootnotedResultRows(r.reportWidth, positives + negatives, positives, negatives, IDS_ROC_POSITIVE_GROUP,
                             IDS_ROC_NEGATIVE_GROUP, 0, WideView(r.classificationVariable), r.classificationCoding,
                             false);
    if (!HasEnoughRocCases(r)) {
        BeginReportTable(r.reportWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_INDEPENDENT_ROC_TOO_FEW_CASES);
        WriteHtml("</td></tr>");
        EndReportTable();
        Footer(r);
        return;
    }
    WriteGroupTable(r);
    WritePairTable(r);
    Footer(r);
}
