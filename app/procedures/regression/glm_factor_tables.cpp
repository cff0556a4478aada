/*
 * Writes the report tables that list a factor's levels, or the cells of two factors, as HTML
 * straight into the report. The table functions read a finished parameter record and change
 * nothing in it; the small helpers above them write headings, header cells and body cells. The one
 * piece of shared state is g_headings, which numbers the factor headings across calls, so
 * ResetGlmHeadingCounter has to run before each report and the factors have to be written in
 * order. Cells are stored with the second factor running fastest, and the cell tables derive names
 * and borders from that order.
 */
#include "app/procedures/regression/glm_factor_tables.h"

#include <algorithm>
#include <string>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/glm_design.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = GeneralLinearModelParameters;

constexpr int32_t kDigits = 4;
// Number of factor headings written since the last reset. It counts headings, not factors, so a
// factor that is skipped leaves no gap in the numbering.
int32_t g_headings = 0;

void WriteNumberedHeading(WideView name)
{
    BeginHeading(2);
    WriteHtml(g_headings == 0 ? "1. " : "2. ");
    ++g_headings;
    WriteReportText(kNormalText, name);
    EndHeading();
}

// The number is fixed at 3 because the headings of the two factors take 1 and 2; this heading does
// not advance the counter.
void WriteTwoFactorHeading(const P& p)
{
    BeginHeading(2);
    WriteHtml("3. ");
    WriteReportText(kNormalText, WideView(p.factorNames[0]));
    WriteHtml("*");
    WriteReportText(kNormalText, WideView(p.factorNames[1]));
    EndHeading();
}

void WriteLabelHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, id);
    EndHeading();
}

// open is the complete opening tag with its class and width; the closing tag is added here, so
// callers must pass a th element.
void WriteHeaderCell(const char* open, uint32_t id)
{
    WriteHtml(open);
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th>");
}

void WriteNameHeader(const char* open, WideView name)
{
    WriteHtml(open);
    WriteReportText(kNormalText, name);
    WriteHtml("</th>");
}

void WriteNumberTd(double x, int32_t digits)
{
    WriteHtml("<td class='r'>");
    WriteNumberNowrap(x, digits);
    WriteHtml("</td>");
}

// style is a whole attribute with its leading space, or an empty string, and goes inside the
// opening tag. A count of zero is shown in the warning style so that an empty level or cell stands
// out.
void WriteCountTd(int32_t n, const char* style)
{
    WriteHtml("<td class='r'");
    WriteHtml(style);
    WriteHtml(">");
    if (n == 0) WriteReportText(kWarningText, WideView(u"0"));
    else WriteUiText(n);
    WriteHtml("</td>");
}

// The first two cells of a cell row: factor 1's level on the first row of
// its group, factor 2's level; the last row of a group bordered.
const char* CellRowStyle(const P& p, int32_t e)
{
    // With 3 levels in the second factor, cells 2, 5, 8 and so on close a group and get the
    // border.
    return e % p.levelCount[1] == p.levelCount[1] - 1 ? " style='border-bottom-style: solid'" : "";
}

// Opens the table row and leaves it open: the caller adds the remaining cells and the closing tag.
// With 3 levels in the second factor, cell 4 is level 4 / 3 = 1 of the first factor and level 4 %
// 3 = 1 of the second, both counted from 0. levelCount[1] must not be zero.
void WriteCellNames(const P& p, int32_t e)
{
    const int32_t l2 = p.levelCount[1];
    const char* style = CellRowStyle(p, e);
    WriteHtml("<tr><td class='l'");
    WriteHtml(style);
    WriteHtml(">");
    if (e % l2 == 0) WriteReportText(kResultText, WideView(p.levels[0][e / l2].text));
    else WriteHtml("&nbsp;");
    WriteHtml("</td><td class='l'");
    WriteHtml(style);
    WriteHtml(">");
    WriteReportText(kResultText, WideView(p.levels[1][e % l2].text));
    WriteHtml("</td>");
}

// Has to hold before the cell rows are written, since they read the level texts of both factors as
// well as the cell array.
bool HasCells(const P& p)
{
    return p.levels[0] != nullptr && p.levels[1] != nullptr && p.levels[2] != nullptr && p.levelCount[2] > 0;
}

} // namespace

void ResetGlmHeadingCounter() { g_headings = 0; }

void WriteLevelCountTables(const P& p)
{
    for (int32_t f = 0; f < 2; ++f) {
        if (p.levels[f] == nullptr) continue;
        if (p.factorCount > 1) WriteNumberedHeading(WideView(p.factorNames[f]));
        if (p.factorCount > 0) WriteLabelHeading(IDS_LABEL_NUMBER_OF_CASES_VARIABLE);
        BeginReportTable(p.reportWidth);
        WriteHtml("<tr>");
        WriteNameHeader("<th class='thtl' width=260>", WideView(p.factorNames[f]));
        WriteHeaderCell("<th class='thtr' width=50>", IDS_LABEL_N);
        WriteHtml("</tr>");
        for (int32_t j = 0; j < p.levelCount[f]; ++j) {
            WriteHtml("<tr><td class='l'>");
            WriteReportText(kResultText, WideView(p.levels[f][j].text));
            WriteHtml("</td>");
            WriteCountTd(p.levels[f][j].count, "");
            WriteHtml("</tr>");
        }
        EndReportTable();
        // The single column of such a factor is 1 for every case and so repeats the constant,
        // which makes the full model singular. The warning tells the reader why there is no
        // estimate.
        if (p.levelCount[f] == 1) {
            WriteHtml("<p>");
            WriteUiLabel(kWarningText, IDS_GLM_ONE_LEVEL);
            WriteHtml("</p>");
        }
    }
    if (!HasCells(p)) return;
    WriteTwoFactorHeading(p);
    WriteLabelHeading(IDS_LABEL_NUMBER_OF_CASES_VARIABLE);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr>");
    WriteNameHeader("<th class='thtl' width=130>", WideView(p.factorNames[0]));
    WriteNameHeader("<th class='thtl' width=130>", WideView(p.factorNames[1]));
    WriteHeaderCell("<th class='thtr' width=50>", IDS_LABEL_N);
    WriteHtml("</tr>");
    for (int32_t e = 0; e < p.levelCount[2]; ++e) {
        WriteCellNames(p, e);
        WriteCountTd(p.levels[2][e].count, CellRowStyle(p, e));
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteMarginalMeansTable(const P& p, WideView factorName, int32_t f)
{
    // Returns before the heading, so a missing factor does not use up a number.
    if (p.levels[f] == nullptr) return;
    if (p.factorCount > 1) WriteNumberedHeading(factorName);
    if (p.factorCount > 0) WriteLabelHeading(IDS_GLM_MARGINAL_MEANS);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr>");
    WriteNameHeader("<th class='thtl' width=260>", factorName);
    WriteHeaderCell("<th class='thtr' width=50>", IDS_LABEL_N);
    WriteHeaderCell("<th class='thtr' width=75>", IDS_ONE_WAY_MEAN);
    WriteHeaderCell("<th class='thtr' width=75>", IDS_LABEL_STD_ERROR);
    WriteHeaderCell("<th class='thtr' width=120>", IDS_SUMMARY_CI_95);
    WriteHtml("</tr>");
    // The intervals use the residual degrees of freedom of the whole model, not the level's own
    // count, so one critical value serves all rows. A mean of 10 with an error of 2 and t of 2
    // gives 6 to 14.
    const double t = TCriticalValue95(p.residualDf);
    for (int32_t j = 0; j < p.levelCount[f]; ++j) {
        const FactorLevel& level = p.levels[f][j];
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kResultText, WideView(level.text));
        WriteHtml("</td><td class='r'>");
        WriteUiText(level.count);
        WriteHtml("</td>");
        WriteNumberTd(level.userMean, kDigits);
        WriteNumberTd(level.userError, kDigits);
        WriteHtml("<td class='r'>");
        // An error of zero would give an interval of no width, so the cell is left blank.
        if (level.userError == 0.0) WriteHtml("&nbsp;");
        else WriteConfidenceInterval(false, level.userMean - t * level.userError, level.userMean + t * level.userError,
                                     kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WritePairwiseComparisonTable(const P& p, int32_t f)
{
    if (p.levels[f] == nullptr || p.pairSe[f] == nullptr) return;
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_RM_PAIRS_HEADING);
    EndHeading();
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thtl' width=140 colspan=3 style='vertical-align: bottom'>");
    WriteUiLabel(kNormalText, IDS_RM_COMPARISON);
    WriteHtml("</th>");
    const uint32_t headers[] = {IDS_MATCHING_MEAN_DIFFERENCE, IDS_LABEL_STD_ERROR, IDS_LABEL_P, IDS_LABEL_CI};
    for (uint32_t id : headers) {
        WriteHtml("<th class='thtr' style='vertical-align: bottom'>");
        WriteUiLabel(kNormalText, id);
        // The mark refers to the Bonferroni note below the table, which applies to the P value and
        // the interval but not to the difference or its error.
        if (id == IDS_LABEL_P || id == IDS_LABEL_CI) WriteHtml("&nbsp;<sup>a</sup>");
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    const int32_t l = p.levelCount[f];
    // Distinct pairs: 4 levels give 4 * 3 / 2 = 6, so the interval is taken at 0.05 / 6. A single
    // level gives 0, which must not reach the division; the loops then write no row either.
    const int32_t c = l * (l - 1) / 2;
    bool ok = false;
    const double t = c > 0 ? TTwoSidedCriticalValue(0.05 / c, p.residualDf, ok) : 0.0;
    for (int32_t i = 0; i < l; ++i)
        for (int32_t j = 0; j < l; ++j) {
            if (j == i) continue;
            // The level name appears once per group, on the first row that is not skipped: j = 1
            // for level 0, j = 0 for the others.
            const bool first = j == (i == 0 ? 1 : 0);
            WriteHtml("<tr><td class='l' style='border-right: none'>");
            if (first) WriteReportText(kResultText, WideView(p.levels[f][i].text));
            else WriteHtml("&nbsp;");
            WriteHtml("</td><td class='l' style='border-right: none'>-</td><td class='l'>");
            WriteReportText(kResultText, WideView(p.levels[f][j].text));
            WriteHtml("</td>");
            const double d = p.levels[f][i].userMean - p.levels[f][j].userMean;
            // The rows of pairSe are l + 1 long, not l. With 4 levels, pair (1, 2) is element 1 *
            // 5 + 2 = 7.
            const double s = p.pairSe[f][MatrixIndex(i, j, l + 1)];
            WriteNumberTd(d, kDigits);
            WriteNumberTd(s, kDigits);
            double probability = kMissingReal;
            if (s != 0.0) {
                TTwoSidedProbability(p.residualDf, d / s, probability);
                // The same factor c is used here and in the critical value, so the interval leaves
                // out 0 just when the adjusted P is below 0.05. With 6 pairs, 0.01 becomes 0.06
                // and 0.3 becomes 1 instead of 1.8. Without a standard error the value stays
                // missing.
                probability = std::min(1.0, c * probability);
            }
            WriteNumberCell(kSignificanceLevel, false, false, probability, kDigits, false, 1);
            WriteHtml("<td class='r'>");
            if (s == 0.0 || !ok) WriteHtml("&nbsp;");
            else WriteConfidenceInterval(false, d - t * s, d + t * s, kDigits);
            WriteHtml("</td></tr>");
        }
    EndReportTable();
    WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
    WriteUiStringHtml(IDS_RM_BONFERRONI_NOTE);
    WriteHtml("</p>");
}

void WriteCellMeansTable(const P& p)
{
    if (!HasCells(p)) return;
    WriteTwoFactorHeading(p);
    WriteLabelHeading(IDS_GLM_MARGINAL_MEANS);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr>");
    WriteNameHeader("<th class='thtl' width=130>", WideView(p.factorNames[0]));
    WriteNameHeader("<th class='thtl' width=130>", WideView(p.factorNames[1]));
    WriteHeaderCell("<th class='thtr' width=50>", IDS_LABEL_N);
    WriteHeaderCell("<th class='thtr' width=75>", IDS_BA_MULTIPLE_MEAN_LINE);
    WriteHeaderCell("<th class='thtr' width=75>", IDS_LABEL_STD_ERROR);
    WriteHeaderCell("<th class='thtr' width=120>", IDS_SUMMARY_CI_95);
    WriteHtml("</tr>");
    const double t = TCriticalValue95(p.residualDf);
    for (int32_t e = 0; e < p.levelCount[2]; ++e) {
        const FactorLevel& cell = p.levels[2][e];
        const char* style = CellRowStyle(p, e);
        WriteCellNames(p, e);
        // Each cell of the row needs the group border, or the line under the last row of a group
        // would be broken; hence the common opening tag with the row's style.
        auto td = [&]() {
            WriteHtml("<td class='r'");
            WriteHtml(style);
            WriteHtml(">");
        };
        td();
        WriteUiText(cell.count);
        WriteHtml("</td>");
        td();
        WriteNumberNowrap(cell.userMean, kDigits);
        WriteHtml("</td>");
        td();
        WriteNumberNowrap(cell.userError, kDigits);
        WriteHtml("</td>");
        td();
        WriteConfidenceInterval(false, cell.userMean - t * cell.userError, cell.userMean + t * cell.userError, kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}
