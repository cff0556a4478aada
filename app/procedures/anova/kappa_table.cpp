/*
 * Computes Cohen's kappa, plain or weighted, from the running cross table and writes it as an HTML
 * table. WriteKappaReport fetches the running table, ComputeKappa chooses the calculation by the
 * record's flag and leaves the results in the record, and the row writers print them from there.
 * In the counts, column 0 holds the row totals and row 0 the column totals; the categories start
 * at 1. The weight functions read the running table themselves, so the weighted calculation needs
 * its argument to be that same table.
 */
#include "app/procedures/anova/kappa_table.h"

#include <cmath>
#include <cstdlib>

#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr int32_t kDigits = 5;
constexpr double kZ95 = 1.96;

// Leaves the th cell open so that the caller can add a footnote mark before closing it; the first
// row alone sets the column width.
void WriteLabelCell(uint32_t labelId, bool first)
{
    WriteHtml(first ? "<tr><th class='thll' width=130>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
}

void WriteIntervalRow(double kappa, double se)
{
    WriteLabelCell(IDS_LABEL_CI, false);
    WriteHtml("</th><td class='r'>");
    // With kappa 0.9 and a standard error of 0.08 the upper bound 1.0568 is cut to 1, while the
    // lower one stays 0.7432.
    WriteConfidenceInterval(false, std::fmax(-1.0, kappa - kZ95 * se), std::fmin(1.0, kappa + kZ95 * se), kDigits);
    WriteHtml("</td></tr>");
}

// po, pe and the sum of S's first term of the weighted kappa.
bool ComputeWeightedKappa(FrequencyTableParameters& t)
{
    const int32_t k = t.rowCount;
    const double n = t.total;
    const auto& O = t.counts;
    double po = 0.0, pe = 0.0;
    for (int32_t i = 1; i <= k; ++i)
        for (int32_t j = 1; j <= k; ++j) {
            const double w = KappaWeight(i, j);
            po += w * O[i][j] / n;
            // The product of the two totals over n squared is the share expected in the cell if
            // the raters judged independently.
            pe += w * O[i][0] * O[0][j] / (n * n);
        }
    t.observedAgreement = po;
    t.expectedAgreement = pe;
    // Expected agreement of 1, as when both raters put every subject in the same category, would
    // make the division below 0 / 0.
    if (pe == 1.0) return false;
    const double kappa = (po - pe) / (1.0 - pe);
    double s = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        const double rowMean = KappaRowWeightMean(i);
        for (int32_t j = 1; j <= k; ++j) {
            const double d = KappaWeight(i, j) - (rowMean + KappaColumnWeightMean(j)) * (1.0 - kappa);
            s += O[i][j] / n * d * d;
        }
    }
    const double c = kappa - pe * (1.0 - kappa);
    s -= c * c;
    t.kappa = kappa;
    t.kappaStandardError = CheckedSqrt(s) / (std::sqrt(n) * (1.0 - pe));
    return true;
}

bool ComputeUnweightedKappa(FrequencyTableParameters& t)
{
    const int32_t k = t.rowCount;
    const double n = t.total;
    const auto& O = t.counts;
    double po = 0.0, pe = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        po += O[i][i] / n;
        pe += double(O[i][0]) * O[0][i] / (n * n);
    }
    t.observedAgreement = po;
    t.expectedAgreement = pe;
    if (pe == 1.0) return false;
    // For the counts 20, 5 in row 1 and 10, 15 in row 2 (n = 50), po is 0.7 and pe is (25 x 30 +
    // 25 x 20) / 2500 = 0.5, so kappa is 0.2 / 0.5 = 0.4.
    const double kappa = (po - pe) / (1.0 - pe);
    // The shares of every cell with its totals, row i's total in
    // P[i][0] and column j's in P[0][j].
    constexpr int32_t stride = kFrequencyColumnLimit + 1;
    auto* P = static_cast<double*>(std::malloc(sizeof(double) * (kFrequencyRowLimit + 1) * stride));
    if (!P) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    for (int32_t i = 0; i <= k; ++i)
        for (int32_t j = 0; j <= k; ++j) P[i * stride + j] = O[i][j] / n;
    double a = 0.0, b = 0.0;
    for (int32_t i = 1; i <= k; ++i)
        for (int32_t j = 1; j <= k; ++j) {
            const double p = P[i * stride + j];
            if (i == j) {
                const double d = 1.0 - (P[i * stride] + P[i]) * (1.0 - kappa);
                a += p * d * d;
            } else {
                // The totals are crossed: column i's share goes with row j's, not the cell's own
                // row and column. In the example above cell (1, 2) gives 0.1 x (0.6 + 0.5)^2 =
                // 0.121.
                const double m = P[i] + P[j * stride];
                b += p * m * m;
            }
        }
    std::free(P);
    b *= (1.0 - kappa) * (1.0 - kappa);
    const double c = kappa - pe * (1.0 - kappa);
    t.kappa = kappa;
    // For the same counts a + b - c * c is 0.10972 + 0.10188 - 0.01 = 0.2016, which gives a
    // standard error of about 0.127.
    t.kappaStandardError = CheckedSqrt(a + b - c * c) / (std::sqrt(n) * (1.0 - pe));
    return true;
}

void WriteWeightedRows(const FrequencyTableParameters& t)
{
    WCHAR text[64] = {};
    WriteLabelCell(IDS_FREQ_WEIGHTED_KAPPA, true);
    WriteHtml("<sup>a</sup></th><td class='r'>");
    FormatReal(2, t.kappa, kDigits, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</td></tr>");
    WriteLabelCell(IDS_FREQ_STANDARD_ERROR, false);
    WriteHtml("</th><td class='r'>");
    FormatReal(2, t.kappaStandardError, kDigits, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</td></tr>");
    WriteIntervalRow(t.kappa, t.kappaStandardError);
}

void WriteUnweightedRows(const FrequencyTableParameters& t)
{
    WriteLabelCell(IDS_FREQ_KAPPA, true);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(t.kappa, kDigits);
    WriteHtml("</td></tr>");
    WriteLabelCell(IDS_FREQ_STANDARD_ERROR, false);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(t.kappaStandardError, kDigits);
    WriteHtml("</td></tr>");
    WriteIntervalRow(t.kappa, t.kappaStandardError);
}

} // namespace

double KappaWeight(int32_t i, int32_t j)
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    // With fewer than two categories the step below would divide by zero, so only equal categories
    // count as agreement.
    if (!t || t->rowCount < 2) return i == j ? 1.0 : 0.0;
    const double step = std::fabs(double(i - j)) / (t->rowCount - 1);
    // With four categories, neighbours are 1/3 apart: weight 2/3 when linear, 8/9 when quadratic.
    // The two extremes get weight 0 either way.
    return 1.0 - CheckedPower(step, t->kappaWeights == 1 ? 2.0 : 1.0);
}

double KappaRowWeightMean(int32_t i)
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return 0.0;
    double sum = 0.0;
    for (int32_t j = 1; j <= t->rowCount; ++j) sum += KappaWeight(i, j) * t->counts[0][j] / t->total;
    return sum;
}

double KappaColumnWeightMean(int32_t j)
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return 0.0;
    double sum = 0.0;
    for (int32_t i = 1; i <= t->rowCount; ++i) sum += KappaWeight(i, j) * t->counts[i][0] / t->total;
    return sum;
}

bool ComputeKappa(FrequencyTableParameters& t)
{
    return t.kappaWeighted ? ComputeWeightedKappa(t) : ComputeUnweightedKappa(t);
}

void WriteKappaReport()
{
    FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    if (t->rowCount < 2 && t->columnCount < 2) {
        BeginReportTable(0);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_FREQ_ONE_CATEGORY);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    // The calculation comes before the table is opened, so when there is no kappa nothing is
    // written, not even an empty table.
    if (!ComputeKappa(*t)) return;
    BeginReportTable(0);
    if (t->kappaWeighted)
        WriteWeightedRows(*t);
    else
        WriteUnweightedRows(*t);
    EndReportTable();
    // The note below explains the mark that only the weighted heading carries.
    if (!t->kappaWeighted) return;
    WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a </sup>");
    WriteUiStringHtml(t->kappaWeights == 1 ? IDS_FREQ_QUADRATIC_WEIGHTS : IDS_FREQ_LINEAR_WEIGHTS);
    WriteHtml("</p>");
}
