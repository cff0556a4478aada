/*
 * Computes the chi-squared test of the running count table and writes it as report rows. The count
 * table is 1-based, with row totals in column 0 and column totals in row 0. WriteChiSquaredReport
 * computes first, then writes the main rows, and ends with trend rows, a contingency coefficient
 * or neither. The functions share the running FrequencyTableParameters record; the trend test
 * overwrites its degreesOfFreedom, so the main rows have to be written before it.
 */
#include "app/procedures/anova/chi_squared_table.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

constexpr int32_t kStatisticDecimals = 3;
constexpr int32_t kPDigits = 4;
constexpr int32_t kTableWidth = 300;

// The list is 1-based. One null entry or one entry carrying text disqualifies the whole list,
// since the trend test scores numeric categories.
bool PlainNumbers(frequency_tables::CategoryEntry* const* list, int32_t count)
{
    for (int32_t k = 1; k <= count; ++k)
        if (!list[k] || list[k]->text) return false;
    return true;
}

void BeginLabelRow(uint32_t labelId)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
}

void WriteStatisticRow(uint32_t labelId, double value)
{
    BeginLabelRow(labelId);
    WriteHtml("<td class='r'>");
    WCHAR text[64] = {};
    FormatReal(2, value, kStatisticDecimals, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</td></tr>");
}

void WriteDegreesOfFreedomRow(int32_t df)
{
    BeginLabelRow(IDS_LABEL_DEGREES_OF_FREEDOM);
    WriteHtml("<td class='r'>");
    WriteUiText(df);
    WriteHtml("</td></tr>");
}

void WritePRow(double p)
{
    BeginLabelRow(IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteNumberCell(kSignificanceLevel, true, false, p, kPDigits, false, 0);
    WriteHtml("</tr>");
}

// Turns a failed probability call into kMissingReal, whatever that call may have left in p.
double UpperTail(int32_t df, double x)
{
    double p = kMissingReal;
    if (!ChiSquaredUpperTail(df, x, p)) return kMissingReal;
    return p;
}

} // namespace

bool ComputeChiSquaredStatistic(FrequencyTableParameters& t, double& p)
{
    const int32_t r = t.rowCount, c = t.columnCount;
    p = kMissingReal;
    if (r < 2 && c < 2) return false;
    // A side with one category contributes no factor: a 3 x 4 table gives 6, a 1 x 4 table gives
    // 3.
    t.degreesOfFreedom = r < 2 ? c - 1 : c < 2 ? r - 1 : (r - 1) * (c - 1);
    const double n = t.total;
    const auto& O = t.counts;
    double x2 = 0.0;
    if (r == 2 && c == 2) {
        // The N - 1 form: no continuity correction, and n - 1 where
        // Pearson's statistic has n.
        const double a = O[1][1], b = O[1][2], c2 = O[2][1], d = O[2][2];
        // With a = 10, b = 20, c2 = 20, d = 10 and n = 60, cross is -300 and the statistic is
        // 90000 * 59 / 810000 = 6.56.
        const double cross = a * d - b * c2;
        x2 = cross * cross * (n - 1.0) / ((a + b) * (c2 + d) * (a + c2) * (b + d));
    } else {
        // Cells start at 1 because index 0 holds the totals. In a 2 x 3 table, a cell with row
        // total 20, column total 15 and n = 60 expects 5; a 1 x 4 table of 40 cases expects 10 per
        // cell.
        for (int32_t i = 1; i <= r; ++i) {
            for (int32_t j = 1; j <= c; ++j) {
                // One category on a side: equal frequencies over the other.
                const double expected = c < 2 ? n / r : r < 2 ? n / c : double(O[i][0]) * O[0][j] / n;
                t.deviation = std::fabs(O[i][j] - expected);
                x2 += t.deviation * t.deviation / expected;
            }
        }
    }
    t.statistic = x2;
    p = UpperTail(t.degreesOfFreedom, x2);
    return true;
}

// A 2 x 2 table gives 0, because both directions need more than two categories on the scored side;
// the report then writes the contingency coefficient instead.
int32_t ChiSquaredTrendDirection(const FrequencyTableParameters& t)
{
    if (!t.twoVariables) return 0;
    if (t.rowCount == 2 && t.columnCount > 2 && PlainNumbers(t.columnCategories, t.columnCount))
        return kTrendOverColumns;
    if (t.rowCount > 2 && t.columnCount == 2 && PlainNumbers(t.rowCategories, t.rowCount)) return kTrendOverRows;
    return 0;
}

bool ComputeChiSquaredTrend(const FrequencyTableParameters& t, int32_t direction, double& statistic, double& p)
{
    const bool overRows = direction == kTrendOverRows;
    const int32_t k = overRows ? t.rowCount : t.columnCount;
    // Sums over the groups with the scores 1..k: events A, T = sum t n_t,
    // S = sum t a_t, Q = sum t^2 n_t; in integers, so that the test for all
    // cases in one group is exact.
    int64_t events = 0, scoreSum = 0, eventScoreSum = 0, squareSum = 0;
    // Three groups of 10 cases with 2, 5 and 8 events give events = 15, scoreSum = 60,
    // eventScoreSum = 36 and squareSum = 140.
    for (int32_t s = 1; s <= k; ++s) {
        const int64_t size = overRows ? t.counts[s][0] : t.counts[0][s];
        // Events are the cases in the first category of the two-category side. Counting the second
        // instead would give the same statistic: the numerator changes sign and pr * (1 - pr) is
        // symmetric.
        const int64_t a = overRows ? t.counts[s][1] : t.counts[1][s];
        events += a;
        scoreSum += s * size;
        eventScoreSum += s * a;
        squareSum += int64_t{s} * s * size;
    }
    const int64_t n = t.caseCount;
    // No events, or nothing but events, leaves no proportion to trend; one
    // group alone leaves no scores to trend over.
    if (events == 0 || events == n || squareSum * n == scoreSum * scoreSum) return false;
    // For the three groups above n is 30, so pr = 0.5, m = 2, spread = 140 - 3600 / 30 = 20 and
    // numerator = 36 - 30 = 6, which gives 36 / (0.25 * 20) = 7.2.
    const double pr = double(events) / n, m = double(scoreSum) / n;
    const double spread = double(squareSum) - double(scoreSum) * double(scoreSum) / n;
    const double numerator = double(eventScoreSum) - events * m;
    statistic = numerator * numerator / (pr * (1.0 - pr) * spread);
    p = UpperTail(1, statistic);
    return true;
}

void WriteChiSquaredReport()
{
    FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    BeginHeading(2);
    WriteUiLabel(kNormalText, kFrequencyTableModes[kChiSquaredMode - 1].titleId);
    EndHeading();
    double p = kMissingReal;
    if (!ComputeChiSquaredStatistic(*t, p)) {
        BeginReportTable(0);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_FREQ_ONE_CATEGORY);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    BeginReportTable(kTableWidth);
    WriteStatisticRow(IDS_FREQ_CHI_SQUARED, t->statistic);
    WriteDegreesOfFreedomRow(t->degreesOfFreedom);
    WritePRow(p);
    // The main table is closed and a second one opened here, because WriteChiSquaredTrendTest
    // writes bare rows.
    if (const int32_t direction = ChiSquaredTrendDirection(*t)) {
        EndReportTable();
        BeginHeading(2);
        WriteUiLabel(kNormalText, IDS_FREQ_TREND_HEADING);
        EndHeading();
        BeginReportTable(kTableWidth);
        WriteChiSquaredTrendTest(direction);
    } else if (t->twoVariables) {
        WriteStatisticRow(IDS_FREQ_CONTINGENCY_COEFFICIENT, std::sqrt(t->statistic / (t->statistic + t->total)));
    }
    EndReportTable();
}

void WriteChiSquaredTrendTest(int32_t direction)
{
    FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    double statistic = 0.0, p = kMissingReal;
    if (!ComputeChiSquaredTrend(*t, direction, statistic, p)) {
        WriteHtml("<tr><td colspan=2>");
        WriteUiLabel(kWarningText, IDS_FREQ_TREND_NOT_POSSIBLE);
        WriteHtml("</td></tr>");
        return;
    }
    // The main test's statistic field is left alone. When the trend cannot be computed, the early
    // return above leaves the record as it was.
    t->workValue = statistic;
    t->degreesOfFreedom = 1;
    WriteStatisticRow(IDS_FREQ_TREND_CHI_SQUARED, statistic);
    WriteDegreesOfFreedomRow(1);
    WritePRow(p);
}
