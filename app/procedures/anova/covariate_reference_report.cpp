/*
 * Writes the results page of a covariate-dependent reference interval as HTML and builds a
 * matching Excel workbook with live formulas. The report function checks the sample and the fits
 * first, then passes one parameter record through the outlier, model, centile, coefficient and
 * z-score sections. The centile table also triggers the workbook export, because its download link
 * may appear only once the file exists. Table and workbook share one pair of bootstrap limit
 * arrays: the coarse ticks of the table use the first part and the fine ticks of the workbook the
 * rest. The model fits, tick tables and sorted work vector must therefore be ready before the
 * report is written.
 */
#include "app/procedures/anova/covariate_reference_report.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "app/base/office_loader.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/common/normality_table.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/base_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/reference_interval_ids.h"
#include "lang/worksheet_ids.h"
#include "app/formula/checked_math.h"
#include "app/procedures/common/summary_statistics.h"

namespace {

using P = CovariateReferenceIntervalParams;

constexpr int32_t kWidth = kCovariateReferenceWidth;
constexpr int32_t kDigits = 4;
// The raw measurements, ascending, with the worksheet rows beside them.
constexpr int32_t kRawVector = 21;
// The largest finite double plays two parts here: as an outlier fence it means no limit on that
// side, and as a t value in a fit it marks a row whose t and P cells stay blank.
constexpr double kLargest = 1.7976931348623157e308;

int32_t SelectedCount(int32_t selection) { return std::popcount(static_cast<uint32_t>(selection) & 0xFFu); }
// Counts the terms asked for in the nine-bit set, not those the fit kept; currentCount holds the
// latter. The sample size check of the report relies on this number.
int32_t TermCount(const CentileModelFit& fit) { return std::popcount(fit.terms & 0x1FFu); }
// Anything that indexes the limit arrays must ask this first, since the pointers can be null when
// no bootstrap was done.
bool HasLimits(const P& p) { return p.bootstrapDone && p.lowerLimits != nullptr && p.upperLimits != nullptr; }
bool Linked(const P& p) { return p.linkContextPath[0] != 0; }

// Leaves the value cell open: the caller writes the value and then closes both the cell and the
// row.
void BeginRow(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// The link to save the z-scores appears only when a values file path was recorded for this run.
// Each way out of the report passes here exactly once.
void WriteFooter(const P& p)
{
    BeginReportFooter(kWidth);
    if (p.linkValuesPath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_COVARIATE_SAVE_ZSCORES);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void WriteWarningTable(uint32_t id)
{
    BeginReportTable(kWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// The rows of an identical variable: its name, its smallest and largest
// value, then the warning.
void WriteIdenticalValues(const P& p, const WCHAR* name, double smallest, double largest)
{
    // This ends the report, footer included, so the caller has to return straight after it or the
    // footer would appear twice.
    BeginReportTable(kWidth);
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(name));
    BeginRow(IDS_SUMMARY_LOWEST_VALUE);
    WriteNumberNowrap(smallest, kDigits);
    WriteHtml("</td></tr>");
    BeginRow(IDS_SUMMARY_HIGHEST_VALUE);
    WriteNumberNowrap(largest, kDigits);
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteWarningTable(IDS_REGRESSION_NO_FIT);
    WriteFooter(p);
}

// A listed outlier: the value linked to its worksheet row, then a blank.
void WriteOutlierValue(const P& p, int32_t row, double value)
{
    WriteMinMaxLink(2, value, kDigits, Linked(p), row);
    WriteHtml(" ");
}

// A number in a formula: the shortest text that reads back as the same
// double, with "." whatever the decimal symbol of the program.
void AppendFormulaNumber(std::u16string& out, double value)
{
    WCHAR text[64] = {};
    // The round-trip text uses the program's own decimal symbol, so a comma is turned into a point
    // below. A formula with 0,5 would otherwise read as two arguments.
    FormatRealRoundTrip(value, WideSpan(text));
    for (const WCHAR* c = text; *c != 0; ++c) out.push_back(*c == NumberFormat.DecimalSymbol ? u'.' : *c);
}

// A missing P leaves the statistic alone in its cell, without the P text after it.
void WriteZRow(uint32_t labelId, double value, double p)
{
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteRightCell(kSignificanceLevel, p);
    WriteNumberNowrap(value, kDigits);
    if (p != kMissingReal) {
        WriteHtml(" ");
        WriteValueText(true, false, p, kDigits, false);
    }
    WriteHtml("</td></tr>");
}

} // namespace

// The order must stay that of kCovariateCentileZ and of the selection bits: index 1 is 0.025 here,
// -1.959964 there and bit 1 in the selection. An index outside 0 to 7 gives an empty text.
void GetCentileText(int32_t index, WideSpan text)
{
    static constexpr const char16_t* kTexts[kCovariateCentileCount] = {u"0.01", u"0.025", u"0.05", u"0.1",
                                                                       u"0.9",  u"0.95",  u"0.975", u"0.99"};
    CopyString(text, WideView(index >= 0 && index < kCovariateCentileCount ? kTexts[index] : u""));
}

// Plain text without markup, because the same label goes into the HTML table and into workbook
// cells. A level other than 1 or 2 gives the bare "CI".
void GetBootstrapLevelLabel(int32_t level, WideSpan text)
{
    CopyString(text, WideView(level == 1 ? u"90% CI" : level == 2 ? u"95% CI" : u"CI"));
}

// In a fractional polynomial the exponent 0 stands for the logarithm of the covariate, not for a
// constant. Exponent 1 gives the bare term and any other a superscript with at most one decimal: 2
// is shown as 2 and -0.5 as -0.5. The result can hold HTML tags, so it has to be written with
// WriteHtml and is not fit for a workbook cell.
void FormatModelTermLabel(double exponent, WideSpan text)
{
    if (exponent == 0.0) {
        LoadUiString(IDS_COVARIATE_LOG_TERM, text);
        return;
    }
    LoadUiString(IDS_COVARIATE_TERM, text);
    if (exponent == 1.0) return;
    WCHAR power[32] = {};
    FormatRealFixed(exponent, 1, WideSpan(power));
    TrimTrailingZeros(WideSpan(power));
    std::u16string out(text.view());
    out += u"<sup>";
    out += WideView(power).view();
    out += u"</sup>";
    CopyString(text, WideView(out));
}

// Position 0 is the constant, printed with its own sign. For later positions the sign becomes the
// operator and the absolute value follows, so a coefficient of -0.25 reads " - 0.25" rather than "
// + -0.25".
void WriteModelEquation(const CentileModelFit& fit)
{
    for (int32_t position = 0; position <= fit.currentCount; ++position) {
        const double b = fit.coefficients[position];
        if (position == 0) {
            WriteNumberNowrap(b, kDigits);
            continue;
        }
        WriteHtml(b < 0.0 ? " - " : " + ");
        WriteNumberNowrap(std::fabs(b), kDigits);
        WriteHtml(" ");
        WCHAR label[kNameCapacity] = {};
        // Two steps of lookup: termColumn turns a position in the fitted model into the number of
        // the candidate term, and that number selects the exponent. They differ as soon as a
        // candidate has been left out.
        FormatModelTermLabel(fit.exponents[fit.termColumn[position]], WideSpan(label));
        WriteHtml(WideView(label));
    }
}

// Both methods judge the transformed measurements but list the raw ones. Reed's method can name
// only the two extremes, while Tukey's fences can single out several cases on each side.
void WriteOutlierSection(const P& p)
{
    if (p.outlierMethod != CovariateOutlierMethod::Reed && p.outlierMethod != CovariateOutlierMethod::Tukey) return;
    bool low = false, high = false;
    // Open fences to begin with, so a side without a usable limit flags no finite value.
    double lower = -kLargest, upper = kLargest;
    if (p.outlierMethod == CovariateOutlierMethod::Reed) {
        // Absolute differences, because a power transformation with a negative lambda reverses the
        // order and makes the transformed largest the smaller number.
        const double range = std::fabs(p.transformedLargest - p.transformedSmallest);
        // A zero range would mean a division by zero below; no outlier is reported then.
        if (range > 0.0) {
            // An extreme is an outlier when its gap to the next value exceeds one third of the
            // range. With 1, 5, 6 and 7 the low gap is 4 of 6, about 0.67, so 1 is flagged; the
            // high gap is 1 of 6, so 7 is not. A gap of exactly one third does not count.
            low = std::fabs(p.transformedSecondSmallest - p.transformedSmallest) / range > 1.0 / 3.0;
            high = std::fabs(p.transformedLargest - p.transformedSecondLargest) / range > 1.0 / 3.0;
        }
    } else {
        // Fences lie 1.5 interquartile ranges outside the quartiles: quartiles of 10 and 20 give
        // -5 and 35 on the transformed scale, which are then taken back to the raw scale.
        const double iqr = p.percentile75 - p.percentile25;
        const double a = BackTransformValue(p, p.percentile25 - 1.5 * iqr);
        const double b = BackTransformValue(p, p.percentile75 + 1.5 * iqr);
        // A fence that cannot be taken back excludes nothing on its side.
        if (a != kMissingReal && b != kMissingReal) {
            // With a negative lambda the lower transformed fence comes back as the upper raw one,
            // so the two are put in order by value. When just one fence can be taken back there is
            // nothing to compare, and the sign decides which side it belongs to.
            lower = std::min(a, b);
            upper = std::max(a, b);
        } else if (a != kMissingReal) {
            (p.sign < 0.0 ? upper : lower) = a;
        } else if (b != kMissingReal) {
            (p.sign < 0.0 ? lower : upper) = b;
        }
        // The comparison is strict, so a value lying exactly on a fence is not an outlier.
        low = p.smallestMeasurement < lower;
        high = p.largestMeasurement > upper;
    }
    const bool found = low || high;
    BeginHeading(2);
    WriteUiStringHtml(IDS_COVARIATE_OUTLIERS);
    WriteHtml(" ");
    WriteReportText(kNormalText, WideView(p.measurement));
    WriteHtml(found ? "<sup>a,b</sup>" : "<sup>a</sup>");
    EndHeading();
    BeginReportTable(kWidth);
    WriteHtml("<tr><td>");
    if (!found) {
        WriteUiLabel(kResultText, IDS_COVARIATE_NO_OUTLIERS);
    } else if (p.outlierMethod == CovariateOutlierMethod::Reed) {
        if (low) WriteOutlierValue(p, p.smallestRow, p.smallestMeasurement);
        if (high) WriteOutlierValue(p, p.largestRow, p.largestMeasurement);
    } else {
        // The work vector and WorkRowNumbers count from 1 and run in parallel; both must still
        // hold the sorted raw measurements of this run when the report is written.
        const double* raw = GetWorkVector(kRawVector);
        for (int32_t i = 1; raw != nullptr && i <= p.n; ++i)
            if (raw[i] < lower || raw[i] > upper) WriteOutlierValue(p, WorkRowNumbers[i], raw[i]);
    }
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteHtml(p.outlierMethod == CovariateOutlierMethod::Reed ? "<p class='small'>&nbsp; <sup>a</sup> Reed, 1971.</p>"
                                                                : "<p class='small'>&nbsp; <sup>a</sup> Tukey, 1977.</p>");
    if (found) {
        WriteHtml("<p class='small'>&nbsp; <sup>b</sup> ");
        WriteUiStringHtml(IDS_REFERENCE_OUTLIERS_KEPT);
        WriteHtml("</p>");
    }
}

// The top line shows the transformed measurement being modelled, and the mean and SD equations
// below it are on that scale. The log transformation is tested before the power one, in the same
// order as BuildCentileFormula, so page and workbook describe the same model.
void WriteModelSection(const P& p, int32_t width)
{
    BeginHeading(2);
    WriteUiStringHtml(IDS_COVARIATE_MODEL);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr><td colspan=2 class='thll' style='border-bottom-style:solid'>");
    WCHAR number[64] = {};
    const auto writeNumber = [&](double x) {
        FormatSignificant(x, -1, WideSpan(number));
        WriteReportText(kNormalText, WideView(number));
    };
    if (p.logTransformation) {
        WriteHtml("Log(");
        WriteReportText(kNormalText, WideView(p.measurement));
        WriteHtml(")");
    } else if (p.powerTransformation && p.lambda == 0.0) {
        WriteHtml("Log(");
        WriteReportText(kNormalText, WideView(p.measurement));
        if (p.shift != 0.0) {
            WriteHtml(" + ");
            writeNumber(p.shift);
        }
        WriteHtml(")");
    } else if (p.powerTransformation) {
        if (p.shift != 0.0) WriteHtml("(");
        WriteReportText(kNormalText, WideView(p.measurement));
        if (p.shift != 0.0) {
            WriteHtml(" + ");
            writeNumber(p.shift);
            WriteHtml(")");
        }
        WriteHtml("<sup>");
        writeNumber(p.lambda);
        WriteHtml("</sup>");
    } else {
        WriteReportText(kNormalText, WideView(p.measurement));
    }
    WriteHtml("</td></tr>");
    for (const auto& [label, fit] : {std::pair<uint32_t, const CentileModelFit*>{IDS_BA_MULTIPLE_MEAN_LINE, &p.meanModel},
                                     std::pair<uint32_t, const CentileModelFit*>{IDS_LABEL_SD, &p.sdModel}}) {
        WriteHtml("<tr><th class='thll' style='vertical-align:text-bottom;'>");
        WriteUiLabel(kNormalText, label);
        WriteHtml("</th><td class='l' style='vertical-align:text-bottom;'>");
        WriteModelEquation(*fit);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// The record is not const because the export at the end stores the workbook path in it. Cells are
// filled tick by tick and, within a tick, over the selected centiles in ascending order.
void WriteCentileTable(P& p)
{
    // The previous cursor is kept and put back at the end, so the function must not return early
    // in between.
    const CursorKind cursor = SetCursorKind(1);
    const int32_t m = SelectedCount(p.centileSelection);
    const bool limits = HasLimits(p);
    BeginHeading(2);
    WriteUiStringHtml(IDS_COVARIATE_CENTILES);
    EndHeading();
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl' style='border-bottom:none;'>");
    WriteUiLabel(kNormalText, IDS_COVARIATE_TABLE_COVARIATE);
    WriteHtml("</th><th class='thtc' colspan=");
    WriteReportInteger(m);
    WriteHtml(">");
    WriteUiStringWithText(kNormalText, IDS_COVARIATE_CENTILES_OF, WideView(p.measurement));
    WriteHtml("</th></tr><tr><th class='thtl'>");
    WriteReportText(kNormalText, WideView(p.covariate));
    WriteHtml("</th>");
    WCHAR text[kNameCapacity] = {};
    for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
        if (!((p.centileSelection >> k) & 1)) continue;
        WriteHtml("<th class='thtc' style='border-bottom-style:solid'>");
        GetCentileText(k, WideSpan(text));
        WriteHtml(WideView(text));
        if (limits) {
            WriteHtml(" (");
            GetBootstrapLevelLabel(p.bootstrapLevel, WideSpan(text));
            WriteHtml(WideView(text));
            WriteHtml("<sup>a</sup>)");
        }
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    const int64_t count = p.coarseTicks ? CountedLength(p.coarseTicks) : 0;
    // Runs through the limit arrays in step with the printed cells, so it moves on only for
    // selected centiles. With three centiles selected, the second tick uses entries 3, 4 and 5.
    // The bootstrap statistics must be stored in this same order.
    int64_t s = 0;
    for (int64_t j = 0; j < count; ++j) {
        const double x = p.coarseTicks[j];
        WriteHtml("<tr><td class='thll'>");
        WriteNumberNowrap(x, p.coarseDecimals);
        WriteHtml("</td>");
        for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
            if (!((p.centileSelection >> k) & 1)) continue;
            WriteHtml("<td class='c'>");
            WriteNumberNowrap(CovariateCentileAt(p, k, x), kDigits);
            if (limits) {
                WriteHtml(" (");
                WriteConfidenceInterval(false, p.lowerLimits[s], p.upperLimits[s], kDigits);
                WriteHtml(")");
                ++s;
            }
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
    if (limits) WriteFootnoteParagraph(u'a', false, p.bootstrapReplications, p.bootstrapSeed);
    // The link is written only if the export succeeded; otherwise the report simply goes on
    // without it.
    if (ExportCentileWorkbook(p)) {
        WriteHtml("<p class='small'>&nbsp;&nbsp; <a href='cmd:SAVEFILE?");
        WriteHtml(WideView(p.workbookPath));
        WriteHtml("'>");
        WriteUiStringHtml(IDS_COVARIATE_WORKBOOK_LINK);
        WriteHtml("</a></p>");
    }
    SetCursorKind(cursor);
}

// The first table lists the terms in the model, and a second one lists the candidates that were
// dropped, if there were any.
void WriteModelCoefficientTable(const CentileModelFit& fit, int32_t n)
{
    BeginReportTable(kWidth);
    WriteHtml("<tr>");
    constexpr uint32_t kHeaders[] = {IDS_COVARIATE_TERM_HEADER, IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STD_ERROR,
                                     IDS_LABEL_T, IDS_LABEL_P};
    for (uint32_t id : kHeaders) {
        WriteHtml("<th class='thtc'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    // Cases less the terms in the model less the constant: 120 cases and two terms leave 117. The
    // P cell is given a missing value when nothing is left.
    const int32_t df = n - fit.currentCount - 1;
    for (int32_t position = 0; position <= fit.currentCount; ++position) {
        WriteHtml("<tr><td class='l'>");
        if (position == 0) {
            WriteUiLabel(kNormalText, IDS_COVARIATE_CONSTANT);
        } else {
            WCHAR label[kNameCapacity] = {};
            FormatModelTermLabel(fit.exponents[fit.termColumn[position]], WideSpan(label));
            WriteHtml(WideView(label));
        }
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(fit.coefficients[position], kDigits);
        WriteHtml("</td>");
        // The constant has a coefficient only; three empty cells keep the row as wide as the
        // header.
        if (position == 0) {
            WriteHtml("<td></td><td></td><td></td></tr>");
            continue;
        }
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(fit.standardErrors[position], kDigits);
        WriteHtml("</td>");
        const double t = fit.t[position];
        // The marker for a t without a usable value. The standard error is already written, so two
        // empty cells complete the row.
        if (t == kLargest) {
            WriteHtml("<td></td><td></td></tr>");
            continue;
        }
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(t, 3);
        WriteHtml("</td>");
        // The two-sided P of t on n - (terms in the model) - 1 degrees of
        // freedom, as the fit took it.
        WriteNumberCell(kSignificanceLevel, false, false, df > 0 ? fit.p[position] : kMissingReal, kDigits, false, 1);
        WriteHtml("</tr>");
    }
    EndReportTable();
    // All candidates are in the model, so there is no list of removed terms and no note on
    // collinearity.
    if (fit.termCount <= fit.currentCount) return;
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_COVARIATE_REMOVED_TERMS);
    WriteHtml("</th></tr>");
    for (int32_t j = 1; j <= fit.termCount; ++j) {
        if (fit.included[j]) continue;
        WCHAR label[kNameCapacity] = {};
        FormatModelTermLabel(fit.exponents[j], WideSpan(label));
        WriteHtml("<tr><td class='l'>");
        WriteHtml(WideView(label));
        WriteHtml("<sup class='small'>a</sup></td></tr>");
    }
    EndReportTable();
    WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a</sup> ");
    WriteUiStringHtml(IDS_COVARIATE_COLLINEARITY_NOTE);
    WriteHtml("</p>");
}

void WriteZScoreSection(const P& p, const SummaryStatisticsRecord& s)
{
    BeginHeading(2);
    WriteUiStringHtml(IDS_COVARIATE_ZSCORES);
    EndHeading();
    BeginReportTable(kWidth);
    BeginRow(IDS_SUMMARY_LOWEST_VALUE);
    WriteMinMaxLink(1, s.minimum, kDigits, Linked(p), p.smallestRow);
    WriteHtml("</td></tr>");
    BeginRow(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, s.maximum, kDigits, Linked(p), p.largestRow);
    WriteHtml("</td></tr>");
    // With fewer than two z-scores, or all of them equal, shape statistics and a normality test
    // have no meaning, so the table ends after the two extremes.
    if (s.minimum == s.maximum || s.n < 2) {
        EndReportTable();
        return;
    }
    // Skewness needs at least three values and kurtosis four, as the usual sample formulas divide
    // by n - 2 and n - 3. An SD of almost zero is left out for the same reason.
    if (!IsAlmostZero(s.sd) && s.n > 2) {
        WriteZRow(IDS_SUMMARY_SKEWNESS, s.skewness, s.skewnessP);
        if (s.n > 3) WriteZRow(IDS_SUMMARY_KURTOSIS, s.kurtosis, s.kurtosisP);
    }
    const auto kind = static_cast<NormalityTestKind>(p.normalityTest);
    // Any other setting means that no normality test row is written.
    if (p.normalityTest >= 1 && p.normalityTest <= 5)
        WriteNormalityTestRow(kCovariateReferenceReportId, false, kind, s.normalityP, WideView(p.normalityText),
                              WideView(p.normalityText2));
    EndReportTable();
    if (p.normalityTest == 2) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
        WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
}

// The checks run from the most basic to the most specific, and each early exit leaves a complete
// page with its footer. Outliers come before the check of the fits, so they are reported even when
// no model could be fitted.
void WriteCovariateReferenceIntervalReport(P& p)
{
    BeginReportTable(kWidth);
    WriteVariableRows(130, IDS_LABEL_MEASUREMENT, WideView(p.measurement), false, IDS_LABEL_COVARIATE,
                      WideView(p.covariate), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();
    // Both models must keep at least one residual degree of freedom, counted with the terms asked
    // for. Two terms and 3 cases give 3 - 2 - 1 = 0, which is too few; 4 cases pass.
    if (p.n < 2 || p.n - TermCount(p.meanModel) - 1 <= 0 || p.n - TermCount(p.sdModel) - 1 <= 0) {
        BeginReportTable(kWidth);
        WriteHtml("<tr><th scope='row' class='thll' width=130>");
        WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
        WriteHtml("</th><td class='r'>");
        WriteUiText(p.n);
        WriteHtml("<br>");
        WriteUiLabel(kWarningText, IDS_COVARIATE_TOO_FEW_CASES);
        WriteHtml("</td></tr>");
        EndReportTable();
        WriteFooter(p);
        return;
    }
    BeginReportTable(kWidth);
    BeginRow(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    EndReportTable();
    if (p.smallestMeasurement == p.largestMeasurement) {
        WriteIdenticalValues(p, p.measurement, p.smallestMeasurement, p.largestMeasurement);
        return;
    }
    if (p.smallestCovariate == p.largestCovariate) {
        WriteIdenticalValues(p, p.covariate, p.smallestCovariate, p.largestCovariate);
        return;
    }
    WriteOutlierSection(p);
    // The negated comparison also turns away a total sum of squares that is not a number, which a
    // plain test for <= 0 would let through.
    if (!p.computed || !(p.meanModel.ssTotal > 0.0) || !p.meanModel.coefficientsValid || !p.sdModel.coefficientsValid) {
        WriteWarningTable(IDS_REGRESSION_NO_FIT);
    } else {
        WriteModelSection(p, kWidth);
        WriteCentileTable(p);
        BeginHeading(2);
        WriteUiStringHtml(IDS_COVARIATE_MEAN_COEFFICIENTS);
        EndHeading();
        WriteModelCoefficientTable(p.meanModel, p.n);
        BeginHeading(2);
        WriteUiStringHtml(IDS_COVARIATE_SD_COEFFICIENTS);
        EndHeading();
        WriteModelCoefficientTable(p.sdModel, p.n);
        WriteZScoreSection(p, p.zStatistics);
    }
    WriteFooter(p);
}

// --- the workbook ----------------------------------------------------------

void BuildModelFormula(const CentileModelFit& fit, int32_t row, int32_t column, WideSpan text)
{
    WCHAR cell[32] = {};
    // Rows count from 0 here but from 1 in a cell name, so row 2, the first below the two header
    // rows, becomes A3.
    FormatCellName(column, row + 1, WideSpan(cell));
    // The parentheses are essential: BuildCentileFormula multiplies the whole SD expression by z,
    // and without them only its constant would be multiplied. Coefficients 1.5 and -0.25 with
    // exponent 0.5 give (1.5-0.25*A3^0.5).
    std::u16string out = u"(";
    AppendFormulaNumber(out, fit.coefficients[0]);
    for (int32_t position = 1; position <= fit.currentCount; ++position) {
        const double b = fit.coefficients[position];
        out += b < 0.0 ? u"-" : u"+";
        AppendFormulaNumber(out, std::fabs(b));
        out += u"*";
        const double exponent = fit.exponents[fit.termColumn[position]];
        if (exponent == 0.0) {
            // Excel's Log with one argument is to base 10, the counterpart of the Power(10,...)
            // used to transform back.
            out += u"Log(";
            out += WideView(cell).view();
            out += u")";
        } else if (exponent == 1.0) {
            out += WideView(cell).view();
        } else {
            out += WideView(cell).view();
            out += u"^";
            AppendFormulaNumber(out, exponent);
        }
    }
    out += u")";
    CopyString(text, WideView(out));
}

// Writes mean + z SD as a formula of the covariate cell in column 0 and wraps it in the inverse
// transformation, so the workbook recalculates when a covariate value is changed.
void BuildCentileFormula(const P& p, int32_t index, int32_t row, WideSpan text)
{
    WCHAR mean[1024] = {}, sd[1024] = {};
    BuildModelFormula(p.meanModel, row, 0, WideSpan(mean));
    BuildModelFormula(p.sdModel, row, 0, WideSpan(sd));
    // A negative lambda reverses the order, so a low raw centile is a high transformed one. For
    // the 0.025 centile z becomes +1.959964 instead of -1.959964; without the sign the low and
    // high columns would change places.
    const double z = p.sign * kCovariateCentileZ[index];
    std::u16string f(WideView(mean).view());
    f += z < 0.0 ? u"-" : u"+";
    AppendFormulaNumber(f, std::fabs(z));
    f += u"*";
    f += WideView(sd).view();
    std::u16string out;
    if (p.logTransformation || (p.powerTransformation && p.lambda == 0.0)) {
        out = u"Power(10," + f + u")";
    } else if (p.powerTransformation) {
        out = u"Power(" + f + u",1/";
        AppendFormulaNumber(out, p.lambda);
        out += u")";
    } else {
        out = f;
    }
    // The shift was added before the transformation and so comes off last, outside the Power call.
    // The plain log transformation has no shift.
    if (p.powerTransformation && !p.logTransformation && p.shift != 0.0) {
        out += u"-";
        AppendFormulaNumber(out, p.shift);
    }
    CopyString(text, WideView(out));
}

bool ExportCentileWorkbook(P& p)
{
    // Cleared first and set only after a successful close, so a failed export cannot leave the
    // path of an earlier or incomplete file behind.
    p.workbookPath[0] = 0;
    if (!EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_EXPORT_FAILED)) return false;
    const OfficeEntryPoints& office = GetOfficeEntryPoints();
    WCHAR path[kPathCapacity + 1] = {};
    MakeUniqueTempPath(WideView(u"RefInterval"), WideView(u".xlsx"), WideSpan(path));
    // Nothing is open yet at this point. Once the file has been opened, every path has to reach
    // CloseExcel2007File.
    if (path[0] == 0 || office.OpenExcel2007File(path, 1) != 0) return false;
    const bool limits = HasLimits(p);
    const int32_t m = SelectedCount(p.centileSelection);
    // Column 0 holds the covariate. Each selected centile then takes one column, or two with
    // limits, and the widths, headers and data rows below must all advance in this same pattern.
    int32_t column = 1;
    office.Excel2007WriteColumnWidth(column++, 12);
    for (int32_t k = 0; k < m; ++k) {
        office.Excel2007WriteColumnWidth(column++, 12);
        if (limits) office.Excel2007WriteColumnWidth(column++, 20);
    }
    WCHAR text[kNameCapacity * 2] = {};
    LoadUiString(IDS_COVARIATE_TERM, WideSpan(text));
    office.Excel2007WriteLabel(0, 0, text, 2);
    office.Excel2007WriteLabel(1, 0, p.covariate, 1);
    column = 1;
    bool first = true;
    for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
        if (!((p.centileSelection >> k) & 1)) continue;
        text[0] = 0;
        // The heading with the measurement's name stands above the first selected centile only;
        // the others get an empty label in the same style.
        if (first) {
            WCHAR head[kNameCapacity] = {};
            LoadUiString(IDS_COVARIATE_WORKBOOK_CENTILES, WideSpan(head));
            std::u16string h(WideView(head).view());
            h += u" ";
            h += WideView(p.measurement).view();
            CopyString(WideSpan(text), WideView(h));
        }
        first = false;
        office.Excel2007WriteLabel(0, column, text, 2);
        GetCentileText(k, WideSpan(text));
        office.Excel2007WriteLabel(1, column++, text, 3);
        if (limits) {
            office.Excel2007WriteLabel(0, column, u"", 2);
            WCHAR level[16] = {};
            GetBootstrapLevelLabel(p.bootstrapLevel, WideSpan(level));
            std::u16string l = u" (";
            l += WideView(level).view();
            l += u")";
            CopyString(WideSpan(text), WideView(l));
            office.Excel2007WriteLabel(1, column++, text, 3);
        }
    }
    const int64_t coarse = p.coarseTicks ? CountedLength(p.coarseTicks) : 0;
    const int64_t count = p.fineTicks ? CountedLength(p.fineTicks) : 0;
    // The limits of the fine ticks follow those of the coarse ticks, which the HTML table has used
    // up. A coarse count of 10 with 4 selected centiles makes the first fine entry number 40.
    int64_t s = coarse * m;
    WCHAR formula[4096] = {};
    WCHAR format[kNameCapacity] = {};
    LoadUiString(IDS_INTERVAL_FORMAT, WideSpan(format));
    for (int64_t j = 0; j < count; ++j) {
        // Rows 0 and 1 are the headers.
        const int32_t row = static_cast<int32_t>(j) + 2;
        const double x = p.fineTicks[j];
        office.Excel2007WriteDouble(row, 0, x, p.fineDecimals);
        column = 1;
        for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
            if (!((p.centileSelection >> k) & 1)) continue;
            // Where the fitted SD is not positive the centile has no value
            // and its cell stays empty.
            const double c = CovariateCentileAt(p, k, x);
            if (c != kMissingReal) {
                BuildCentileFormula(p, k, row, WideSpan(formula));
                // The formula goes in together with the value already computed for it, so both
                // must follow the same model; a change to CovariateCentileAt needs the same change
                // in BuildCentileFormula.
                office.Excel2007WriteFormulaDouble(row, column, formula, c, kDigits);
            }
            // Moves on even when the cell was left empty, and the limits index below does
            // likewise. Otherwise the later centiles of the row would land under the wrong
            // headers.
            ++column;
            if (limits) {
                WCHAR a[64] = {}, b[64] = {};
                FormatSignificant(p.lowerLimits[s], kDigits, WideSpan(a));
                FormatSignificant(p.upperLimits[s], kDigits, WideSpan(b));
                FormatWithTwoTexts(WideSpan(text), WideView(format), WideView(a), WideView(b));
                office.Excel2007WriteLabel(row, column++, text, 5);
                ++s;
            }
        }
    }
    // A failed close means that the workbook may be incomplete, so the temporary file is deleted
    // and the report shows no link.
    if (office.CloseExcel2007File() != 0) {
        DeleteDiskFile(WideView(path));
        return false;
    }
    CopyString(WideSpan(p.workbookPath), WideView(path));
    return true;
}
