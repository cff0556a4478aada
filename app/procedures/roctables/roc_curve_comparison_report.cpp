/*
 * Writes the result page of a ROC curve comparison and the shorter information page of its graph
 * from a finished RocComparisonParameters record. WriteRocCurveComparisonReport sets the page
 * width first, since the table writers read it from the record, and then goes from the variables
 * and group sizes to the areas and the curve pairs. Areas and standard errors are taken as stored;
 * differences, intervals, z and P are derived while the rows are written. The row writers emit raw
 * HTML, so a row or cell that one function leaves open has to be closed by its caller.
 */
#include "app/procedures/roctables/roc_curve_comparison_report.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/roctables/roc_curve_comparison_compute.h"
#include "app/procedures/roctables/roc_shared.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RocComparisonParameters;

// The factor of the pair intervals only. RocAreaInterval has its own 1.96, so another confidence
// level has to be set in both places and in the 95% labels.
constexpr double kZ95 = 1.96;
constexpr double kSignificance = 0.05;
constexpr int32_t kFirstWidth = 150;
constexpr int32_t kDefaultWidth = 400;
// The tenth character of the curve label is the curve's number.
constexpr uint32_t kCurveDigitAt = 9;

// The mark repeats the letter set as a superscript in the table above it, so the two have to be
// changed together.
void SmallFootnote(const char* mark, uint32_t id)
{
    WriteHtml("<p class='small' style='margin-left: 8px;'><sup>");
    WriteHtml(mark);
    WriteHtml("</sup> ");
    WriteUiLabel(kNormalText, id);
    WriteHtml("</p>");
}

void HeadingOf(uint32_t id)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, id);
    EndHeading();
}

// The name and, when the variable has a label, a line break and the label.
void WriteNameWithLabel(WideView name)
{
    WriteReportText(kResultText, name);
    WCHAR label[kNameCapacity] = {};
    // The label goes out only when the lookup succeeds and the text is not empty, so a variable
    // without a label gets no dangling line break.
    if (GetVariableOrFilterLabel(kVariablesList, false, name, WideSpan(label)) && label[0] != 0) {
        WriteHtml("<br>");
        WriteReportText(kNormalText, WideView(label));
    }
}

void WriteVariablesTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    // c counts from 1 for the printed number, while curves counts from 0, hence curves[c - 1]
    // below.
    for (int32_t c = 1; c <= p.curveCount; ++c) {
        WriteHtml("<tr><th class='thll' style='white-space: nowrap;' width=15>");
        WriteUiLabel(kNormalText, IDS_ROC_COMPARISON_VARIABLE);
        WriteHtml("&nbsp;");
        WriteReportText(kNormalText, WideView(c == 1   ? u"1"
                                              : c == 2 ? u"2"
                                              : c == 3 ? u"3"
                                              : c == 4 ? u"4"
                                              : c == 5 ? u"5"
                                                       : u"6"));
        WriteHtml("</th><td class='l'>");
        WriteNameWithLabel(WideView(p.curves[c - 1]->name));
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    BeginReportTable(p.reportWidth);
    WriteVariableRows(kFirstWidth, IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classificationName), false, 0,
                      WideView(), false, IDS_LABEL_FILTER, WideView(p.filterText));
    EndReportTable();
}

void WriteAreaTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    // The header cells stand on the table's first row.
    WriteHtml("<tr style='vertical-align: bottom;'><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_LABEL_VARIABLE);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_AUC);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_STANDARD_ERROR);
    WriteHtml(" <sup>a</sup></th><th class='thtc'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml(" <sup>b</sup></th></tr>");
    for (int32_t c = 0; c < p.curveCount; ++c) WriteRocAreaRow(p.caseCount, p.intervalMethod, *p.curves[c]);
    EndReportTable();
    // Both notes follow the record's settings: a names the method of the standard errors, b the
    // interval, where 0 is the binomial one just as in RocAreaInterval.
    const bool deLong = p.standardErrorMethod == kRocComparisonDeLong;
    SmallFootnote("a", deLong ? IDS_ROC_FOOTNOTE_DELONG : IDS_ROC_FOOTNOTE_HANLEY);
    SmallFootnote("b", p.intervalMethod == 0 ? IDS_ROC_FOOTNOTE_BINOMIAL : IDS_ROC_FOOTNOTE_NORMAL);
}

// Opens a row, fills its heading cell and leaves the value cell open. The caller writes the value
// and then closes both the cell and the row. A null mark writes no superscript.
void LabelCell(uint32_t id, const char* mark, bool bottom)
{
    WriteHtml(bottom ? "<tr><th class='thll' style='vertical-align: bottom;' width=200>"
                     : "<tr><th class='thll' width=200>");
    WriteUiLabel(kNormalText, id);
    if (mark) WriteHtml(mark);
    WriteHtml(bottom ? "</th><td class='r' style='vertical-align: bottom;'>" : "</th><td class='r'>");
}

// The pair statistics are read at [c][d] with c < d, the only order WritePairTable passes. Areas
// of 0.85 and 0.80 with a standard error of 0.02 give the difference 0.05, the limits 0.0108 and
// 0.0892, z = 2.5 and P of about 0.0124.
void WritePairBlock(const P& p, int32_t c, int32_t d)
{
    const RocCurveResult& a = *p.curves[c];
    const RocCurveResult& b = *p.curves[d];
    const double difference = std::fabs(a.area - b.area);
    const double se = p.pairStatistics[c][d].differenceStandardError;
    WriteHtml("<tr><td class='bordered' colspan=2>");
    WriteReportText(kResultText, WideView(a.name));
    WriteHtml(" &#126; ");
    WriteReportText(kResultText, WideView(b.name));
    WriteHtml("</td></tr>");
    LabelCell(IDS_ROC_COMPARISON_DIFFERENCE, nullptr, false);
    WriteNumberNowrap(difference, 3);
    WriteHtml("</td></tr>");
    LabelCell(IDS_ROC_COMPARISON_DIFFERENCE_SE, " <sup>a</sup>", true);
    WriteNumberNowrap(se, 3);
    WriteHtml("</td></tr>");
    LabelCell(IDS_LABEL_CONFIDENCE_INTERVAL_95, nullptr, false);
    // The limits are not cut at 0: a difference of 0.01 with a standard error of 0.02 runs from
    // -0.0292 to 0.0492, which shows that the interval includes no difference.
    WriteConfidenceInterval(false, difference - kZ95 * se, difference + kZ95 * se, 3);
    WriteHtml("</td></tr>");
    // Without a standard error there is no z to show, so the row is left out; the row of P below
    // is still written, with 1.
    if (se != 0.0) {
        LabelCell(IDS_FREQ_Z_STATISTIC, nullptr, false);
        WriteNumberNowrap(RocDifferenceZ(difference, se), 3);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th class='thll' width=200>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    // Unlike the rows begun by LabelCell, no value cell is open at this point, so WriteNumberCell
    // has to bring its own.
    WriteNumberCell(kSignificance, true, true, RocDifferenceP(difference, se), 4, false, 1);
    WriteHtml("</tr>");
}

void WritePairTable(const P& p)
{
    HeadingOf(IDS_ROC_COMPARISON_PAIRS);
    BeginReportTable(p.reportWidth);
    // Takes each pair once with the smaller index first: three curves give (0,1), (0,2) and (1,2).
    // With fewer than two curves the table stays empty.
    for (int32_t c = 0; c + 1 < p.curveCount; ++c)
        for (int32_t d = c + 1; d < p.curveCount; ++d) WritePairBlock(p, c, d);
    EndReportTable();
    SmallFootnote("a", p.standardErrorMethod == kRocComparisonDeLong ? IDS_ROC_FOOTNOTE_DELONG
                                                                     : IDS_ROC_FOOTNOTE_HANLEY_1983);
}

// The curve label of the information page: string 494 with its tenth
// character the curve's number.
void WriteCurveLabel(int32_t c)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(IDS_ROC_COMPARISON_CURVE, WideSpan(text));
    // The digit replaces a character in place, so a loaded string of fewer than ten characters is
    // shown unchanged. The sum gives a digit for 1 to 9 only: c = 3 becomes the character 3.
    if (WideView(text).length() > kCurveDigitAt) text[kCurveDigitAt] = static_cast<WCHAR>(u'0' + c);
    WriteReportText(kNormalText, WideView(text));
}

} // namespace

// The 0 for a zero standard error only avoids the division; the page does not print it.
double RocDifferenceZ(double difference, double standardError)
{
    return standardError == 0.0 ? 0.0 : difference / standardError;
}

// Doubles one tail of the normal distribution, which relies on a z that is not negative;
// WritePairBlock passes the absolute difference for that reason. A zero standard error returns
// before the tail is asked for.
double RocDifferenceP(double difference, double standardError)
{
    if (standardError == 0.0) return 1.0;
    return 2.0 * NormalTailProbability(RocDifferenceZ(difference, standardError));
}

void WriteRocAreaRow(int32_t n, int32_t intervalMethod, const RocCurveResult& curve)
{
    WriteHtml("<tr><td class='l'>");
    WriteReportText(kResultText, WideView(curve.name));
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(curve.area, 3);
    WriteHtml("</td><td class='r'>");
    if (curve.standardError == kMissingReal)
        WriteHtml("-");
    else
        WriteNumberNowrap(curve.standardError, 3);
    WriteHtml("</td><td class='c'>");
    double lower = 0.0, upper = 0.0;
    // The interval is worked out even when the standard error was shown as a dash: the binomial
    // method needs only the area and n.
    RocAreaInterval(intervalMethod, curve.area, curve.standardError, n, lower, upper);
    WriteConfidenceInterval(false, lower, upper, 3);
    WriteHtml("</td></tr>");
}

void WriteRocCurveComparisonReport(P& p)
{
    // The width is 400 unless the language is listed in the text, as ru is with 440.
    p.reportWidth = ReportValueForLanguage(kDefaultWidth, WideView(u"ru:440"));
    WriteVariablesTable(p);
    WriteFootnotedResultRows(p.reportWidth, p.positiveCount + p.negativeCount, p.positiveCount, p.negativeCount,
                             IDS_ROC_POSITIVE_GROUP, IDS_ROC_NEGATIVE_GROUP, 0, WideView(p.classificationName),
                             p.classCoding, false);
    WriteAreaTable(p);
    WritePairTable(p);
    BeginReportFooter(p.reportWidth);
    EndReportFooter(-1);
}

// Method 0 is fixed here whatever intervalMethod the record holds, so these limits can differ from
// those in the report's area table.
void WriteRocCurveInfoRows(int32_t n, const RocCurveResult& curve)
{
    WriteLabelValueRow(false, IDS_ROC_COMPARISON_INFO_VARIABLE, WideView(curve.name));
    WriteLabelNumberRow(IDS_ROC_GRAPH_AREA, curve.area);
    WriteLabelNumberRow(IDS_ROC_STANDARD_ERROR, curve.standardError);
    double lower = 0.0, upper = 0.0;
    RocAreaInterval(0, curve.area, curve.standardError, n, lower, upper);
    WriteConfidenceIntervalRow(lower, upper);
}

// The record arrives untyped and has to point to a RocComparisonParameters. A null return comes
// before any row is written.
HWND WriteRocCurveComparisonGraphInfo(HWND window, void* record)
{
    const P& p = *static_cast<const P*>(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_ROC_COMPARISON)) return nullptr;
    for (int32_t c = 1; c <= p.curveCount; ++c) {
        WriteHtml("<tr><th class='thll'>");
        WriteCurveLabel(c);
        WriteHtml("</th><td class='l'>");
        WriteNameWithLabel(WideView(p.curves[c - 1]->name));
        WriteHtml("</td></tr>");
    }
    EndGraphInfoTable();
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filterText));
    WriteLabelValueRow(false, IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classificationName));
    EndGraphInfoTable();
    WriteSpanningLabelRow(IDS_ROC_POSITIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.positiveCount);
    WriteSpanningLabelRow(IDS_ROC_NEGATIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.negativeCount);
    for (int32_t c = 0; c < p.curveCount; ++c) {
        // The table is ended before each curve, not after it, so the last curve's rows are
        // followed directly by EndGraphReport.
        EndGraphInfoTable();
        WriteRocCurveInfoRows(p.positiveCount + p.negativeCount, *p.curves[c]);
    }
    return EndGraphReport(window);
}
