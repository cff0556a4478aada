/*
 * Writes three report sections from sums already held in the parameter record, which is only read
 * here: trend tests, means with interval bars, and pairwise comparisons. All three rest on t
 * statistics with n - 1 degrees of freedom, n being the number of subjects. When the data were log
 * transformed, the means and differences are still logarithms; the log flag travels with them to
 * the number formatters and the bar, and the standard error columns are dropped. The bars share a
 * canvas counter and a browser query kept at file scope.
 */
#include "app/procedures/anova/repeated_measures_means.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/number_format.h"
#include "app/base/program_folders.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RepeatedMeasuresAnovaParameters;

constexpr int32_t kBarWidth = 160;
constexpr int32_t kTrendDigits = 4;
constexpr int32_t kMeanDigits = 4;
constexpr int32_t kPairDigits = 3;

int32_t g_canvasNumber = 0;
bool (*g_browserDrawsCanvas)() = nullptr;

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteHeaderCell(const char* start, uint32_t id, const char* end = "</th>")
{
    WriteHtml(start);
    WriteUiLabel(kNormalText, id);
    WriteHtml(end);
}

// The logarithms are to base 10, so a stored 2 stands for 100.
double Antilog(bool log, double x) { return log ? std::pow(10.0, x) : x; }

// The standard deviation from a sum of squared deviations over n.
double StandardDeviation(double ss, int32_t n) { return std::sqrt(ss / (n - 1)); }

// A whole number of thousandths, as the bar's script takes them.
int32_t Thousandths(double x, double span) { return static_cast<int32_t>(0.49 + 1000.0 * x / span); }

} // namespace

void WriteRepeatedMeasuresAnovaTrends(const RepeatedMeasuresAnovaParameters& p)
{
    // Each trend is a one-sample t test of the subjects' contrast values against 0. With a mean of
    // 2, a standard deviation of 4 and 16 subjects, t is 2 / (4 / 4) = 2 on 15 degrees of freedom.
    if (!p.coefficientsAvailable) return;
    WriteHeading(IDS_RM_TRENDS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHeaderCell("<tr><th class='thtl' width=130>", IDS_RM_CONTRAST);
    WriteHeaderCell("<th class='thtr'>", IDS_LABEL_T);
    WriteHeaderCell("<th class='thtr'>", IDS_LABEL_DF);
    WriteHeaderCell("<th class='thtr'>", IDS_RM_TREND_P, "</th></tr>");
    constexpr uint32_t kLabels[3] = {IDS_RM_LINEAR, IDS_RM_QUADRATIC, IDS_RM_CUBIC};
    const int32_t n = p.subjects;
    for (int32_t t = 0; t < 3; ++t) {
        const RepeatedMeasuresTrend& trend = p.trends[t];
        // A trend that is not available gets no row at all, unlike one without spread, whose row
        // keeps its label.
        if (!trend.available) continue;
        const double mean = trend.sum / n;
        const double sd = StandardDeviation(trend.ss, n);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kResultText, kLabels[t]);
        WriteHtml("</td><td class='r'>");
        // Stays missing when all contrast values are equal, as t would then divide by zero. Both
        // branches below finish the t and degrees of freedom cells, so the probability cell lands
        // in the same column either way.
        double probability = kMissingReal;
        if (sd == 0.0) {
            WriteHtml("&nbsp;</td><td class='r'>&nbsp;</td>");
        } else {
            const double tValue = mean / (sd / std::sqrt(static_cast<double>(n)));
            WriteNumberNowrap(tValue, kTrendDigits);
            WriteHtml("</td><td class='r'>");
            WriteUiText(n - 1);
            WriteHtml("</td>");
            TTwoSidedProbability(n - 1, tValue, probability);
        }
        WriteNumberCell(kSignificanceLevel, true, true, probability, kTrendDigits, false, 1);
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteRepeatedMeasuresAnovaMeans(const RepeatedMeasuresAnovaParameters& p)
{
    const bool log = p.logTransformation != 0;
    WriteHeading(IDS_RM_MEANS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHeaderCell("<tr><th class='thtl' width=130>", IDS_LABEL_FACTOR);
    if (log) {
        WriteHeaderCell("<th class='thtr' width=80>", IDS_SUMMARY_GEOMETRIC_MEAN);
    } else {
        WriteHeaderCell("<th class='thtr' width=80>", IDS_ONE_WAY_MEAN);
        WriteHeaderCell("<th class='thtr'>", IDS_LABEL_STD_ERROR);
    }
    WriteHeaderCell("<th class='thtr'>", IDS_LABEL_CI);
    WriteHtml("<th class='thtr'>&nbsp;</th></tr>");
    const double t95 = TCriticalValue95(p.subjects - 1);
    // Starting from the missing value and its negative works only because that value is larger
    // than any real datum; the first variable then replaces both.
    double rangeLow = kMissingReal, rangeHigh = -kMissingReal;
    // A pass of its own ahead of the rows, because every bar is drawn on the one scale that covers
    // all means and limits.
    for (int32_t v = 0; v < p.m; ++v) {
        const RepeatedMeasuresAnovaVariable& var = p.variables[v];
        for (double x : {var.mean, var.mean - t95 * var.se, var.mean + t95 * var.se}) {
            rangeLow = std::min(rangeLow, x);
            rangeHigh = std::max(rangeHigh, x);
        }
    }
    for (int32_t v = 0; v < p.m; ++v) {
        const RepeatedMeasuresAnovaVariable& var = p.variables[v];
        const double low = var.mean - t95 * var.se;
        const double high = var.mean + t95 * var.se;
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kResultText, WideView(p.variableNames[v]));
        WriteHtml("</td><td class='r'>");
        WriteFormattedNumberNowrap(log, var.mean, kMeanDigits);
        if (!log) {
            WriteHtml("</td><td class='r'>");
            WriteNumberNowrap(var.se, kMeanDigits);
        }
        WriteHtml("</td><td class='r'>");
        WriteConfidenceInterval(log, low, high, kMeanDigits);
        WriteHtml("</td><td class='l'>");
        // The values go over still as logarithms; the bar takes the antilogs itself, so converting
        // them here would do it twice.
        DrawRepeatedMeasuresAnovaBar(kBarWidth, log, rangeLow, rangeHigh, var.mean, low, high);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void DrawRepeatedMeasuresAnovaBar(int32_t width, bool log, double rangeLow, double rangeHigh, double mean,
                                  double low, double high)
{
    // The antilogs come before the span, so that lengths are proportional to the values in their
    // original units and not to their logarithms.
    rangeLow = Antilog(log, rangeLow);
    rangeHigh = Antilog(log, rangeHigh);
    mean = Antilog(log, mean);
    low = Antilog(log, low);
    high = Antilog(log, high);
    // Bars start at 0, so a range lying wholly above 0 is stretched down to it: means and limits
    // between 20 and 50 give a span of 50, not 30.
    if (rangeLow > 0.0) rangeLow = 0.0;
    // Keeps the span from being 0 when every value is 0, since all the positions divide by it.
    if (rangeHigh == rangeLow) rangeHigh = rangeLow + 1.0;
    const double span = rangeHigh - rangeLow;
    char text[512] = {};
    if (g_browserDrawsCanvas == nullptr || g_browserDrawsCanvas()) {
        // With a span of 50, a low of 20, a mean of 25 and a high of 30 are passed as 400, 500 and
        // 600. Adding 0.49 before truncating rounds to the nearest thousandth, with an exact half
        // going down. The canvas is one pixel wider than the width given to the script.
        std::snprintf(text, sizeof text,
                      "<canvas id='myCanvas%i' width='%i' height='11' style='margin:1px 0px 0px 0px;'></canvas>"
                      "<script>drawbar(\"myCanvas%i\",%i,%i,%i,%i);</script>",
                      g_canvasNumber, width + 1, g_canvasNumber, width, Thousandths(low, span),
                      Thousandths(mean, span), Thousandths(high, span));
        // Advances only after both uses above, since the canvas and its script call must carry the
        // same id.
        ++g_canvasNumber;
        WriteHtml(text);
        return;
    }
    WCHAR folder[kPathCapacity + 1] = {};
    GetProgramFolder(WideSpan(folder));
    WriteHtml("<img src='res://");
    WriteHtml(WideView(folder));
    // The image shows the mean alone, without the limits. For a width of 160, a mean of 25 and a
    // span of 50 it is 80 - 2 = 78 pixels wide, leaving room for the border of 1 pixel on either
    // side.
    std::snprintf(text, sizeof text,
                  "qvsupport64.dll/23/bar-blue.png' style='width:%ipx; height:0.8em; border:1px solid blue; "
                  "margin-top:2px; margin-bottom:2px'>",
                  static_cast<int32_t>(width * mean / span + 0.49) - 2);
    WriteHtml(text);
}

void WriteRepeatedMeasuresAnovaPairs(const RepeatedMeasuresAnovaParameters& p)
{
    const bool log = p.logTransformation != 0;
    const int32_t n = p.subjects;
    // Four variables make 4 * 3 / 2 = 6 pairs. Fewer than two variables make none, and returning
    // then also avoids dividing by 0 for the critical value.
    const int32_t pairs = p.m * (p.m - 1) / 2;
    if (pairs < 1) return;
    bool ok = false;
    // The Bonferroni correction enters the intervals here and the probabilities below: with 6
    // pairs each interval uses a two-sided level of 0.05 / 6, about 0.0083. An interval thus
    // leaves out 0 just when the corrected P is below 0.05.
    const double tStar = TTwoSidedCriticalValue(0.05 / pairs, n - 1, ok);
    WriteHeading(IDS_RM_PAIRS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHeaderCell("<tr><th class='thtl' width=130 colspan=3 style='vertical-align: bottom'>", IDS_RM_COMPARISON);
    constexpr const char* kCell = "<th class='thtr' style='vertical-align: bottom'>";
    WriteHeaderCell(kCell, log ? IDS_RM_GEOMETRIC_MEAN_RATIO : IDS_MATCHING_MEAN_DIFFERENCE);
    if (!log) WriteHeaderCell(kCell, IDS_LABEL_STD_ERROR);
    WriteHeaderCell(kCell, IDS_LABEL_P, "&nbsp;<sup>a</sup></th>");
    WriteHeaderCell(kCell, IDS_LABEL_CI, "&nbsp;<sup>a</sup></th></tr>");
    for (int32_t i = 0; i < p.m; ++i) {
        bool firstRow = true;
        // Runs over all j, not only j > i, so each pair is listed from both sides and every
        // variable has a full block of rows. Its name stands only in the first row of the block.
        for (int32_t j = 0; j < p.m; ++j) {
            if (j == i) continue;
            // The pair {i, j} in the order (0,1), (0,2) .. (1,2) ..
            const int32_t a = std::min(i, j), b = std::max(i, j);
            // With 4 variables the pair {1, 3} gives 4 - 1 + 1 = 4, following (0,1), (0,2), (0,3)
            // and (1,2) at 0 to 3. The sums must be stored in this same order.
            const int32_t index = a * p.m - a * (a + 1) / 2 + (b - a - 1);
            const RepeatedMeasuresPairSums& pair = p.pairs[index];
            // The stored sum is for the lower index minus the higher, while the row reads i minus
            // j, so the sign turns when i is the higher. The squared deviations are the same in
            // both directions.
            const double diff = i < j ? pair.sum / n : -pair.sum / n;
            const double se = StandardDeviation(pair.ss, n) / std::sqrt(static_cast<double>(n));
            double probability = kMissingReal;
            if (se > 0.0) {
                TTwoSidedProbability(n - 1, diff / se, probability);
                // Multiplied only inside this branch, so that the missing marker reaches the cell
                // unchanged when there is no standard error.
                probability *= pairs;
            }
            WriteHtml("<tr><td class='l'>");
            if (firstRow)
                WriteReportText(kResultText, WideView(p.variableNames[i]));
            else
                WriteHtml("&nbsp;");
            firstRow = false;
            WriteHtml("</td><td class='c'>-</td><td class='l'>");
            WriteReportText(kResultText, WideView(p.variableNames[j]));
            WriteHtml("</td><td class='r'>");
            WriteFormattedNumberNowrap(log, diff, kPairDigits);
            if (!log) {
                WriteHtml("</td><td class='r'>");
                WriteNumberNowrap(se, kPairDigits);
            }
            WriteHtml("</td>");
            WriteNumberCell(kSignificanceLevel, false, false, probability, 4, false, 1);
            WriteHtml("<td class='r'>");
            WriteConfidenceInterval(log, diff - tStar * se, diff + tStar * se, kPairDigits);
            WriteHtml("</td></tr>");
        }
    }
    EndReportTable();
    // Explains the superscript "a" that the P and interval headers carry.
    WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
    WriteUiStringHtml(IDS_RM_BONFERRONI_NOTE);
    WriteHtml("</p>");
}

int32_t NextRepeatedMeasuresCanvasNumber() { return g_canvasNumber; }

void SetRepeatedMeasuresCanvasQuery(bool (*browserDrawsCanvas)()) { g_browserDrawsCanvas = browserDrawsCanvas; }
