/*
 * Writes the Fisher and McNemar reports of the running record when its table is 2 x 2. Each report
 * writes its title, lets Require2x2Table stop it under that title if the table has another shape,
 * and then calls a compute function that writes nothing to the page and tells by its return value
 * whether there is a result to print.
 */
#include "app/procedures/anova/fisher_mcnemar_table.h"

#include <algorithm>
#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/fisher_exact.h"
#include "app/probability/incomplete_gamma.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

constexpr int32_t kFisherDigits = 9;
constexpr int32_t kBinomialDigits = 4;
constexpr int32_t kPercentDigits = 2;
constexpr double kZ95 = 1.96;

void WriteTitleHeading(int32_t mode)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, kFrequencyTableModes[mode - 1].titleId);
    EndHeading();
}

void WriteWarningTable(uint32_t labelId)
{
    BeginReportTable(0);
    WriteHtml("<tr><td>");
    WriteUiLabel(kWarningText, labelId);
    WriteHtml("</td></tr>");
    EndReportTable();
}

} // namespace

// Returns true when the report must stop, with the warning already written; false means the table
// is 2 x 2 and nothing was written. A missing record is treated like a table of the wrong shape.
bool Require2x2Table()
{
    const FrequencyTableParameters* t = RunningFrequencyTable();
    if (t && t->rowCount == 2 && t->columnCount == 2) return false;
    BeginReportTable(0);
    WriteHtml("<tr><td>");
    WriteUiLabel(kWarningText, IDS_FREQ_NEEDS_2X2_TABLE);
    WriteHtml("<br></td></tr>");
    EndReportTable();
    return true;
}

bool ComputeFisherP(const FrequencyTableParameters& t, double& p)
{
    // The kernel fills the margins of its own 3 x 3 copy from the four
    // cells; the record's table stays as counted.
    int32_t table[9] = {0, 0, 0, 0, t.counts[1][1], t.counts[1][2], 0, t.counts[2][1], t.counts[2][2]};
    int32_t total = 0;
    return ComputeFisherExactTest(table, 2, total, p);
}

bool ComputeMcNemar(const FrequencyTableParameters& t, McNemarResult& r)
{
    const double a = t.counts[1][1], b = t.counts[1][2], c = t.counts[2][1], d = t.counts[2][2];
    // Held as a double because n * n * n below would overflow a 32-bit integer from 1291 cases on.
    const double n = t.caseCount;
    // The test rests on the pairs that differ, b and c; with none the binomial has no trials, and
    // r is left untouched.
    if (b + c == 0) return false;
    r.difference = (c - b) / n;
    // With a, b, c, d = 30, 5, 15, 50 the difference is 10 / 100 = 0.1, se is sqrt(1900 / 1000000)
    // = 0.0436, and the interval runs from 0.0146 to 0.1854.
    const double se = CheckedSqrt(((a + d) * (b + c) + 4.0 * b * c) / (n * n * n));
    r.lower = r.difference - kZ95 * se;
    r.upper = r.difference + kZ95 * se;
    if (r.lower > r.upper) std::swap(r.lower, r.upper);
    // A difference of two proportions lies between -1 and 1, which the normal approximation can
    // overshoot.
    r.lower = std::max(r.lower, -1.0);
    r.upper = std::min(r.upper, 1.0);
    BinomialCumulativeProbability(std::min(b, c), b + c, 0.5, true, r.p);
    // Twice a binomial tail can pass 1: for b = c = 1 the tail is 0.75 and its double 1.5.
    r.p = std::min(r.p, 1.0);
    return true;
}

void WriteFisherReport()
{
    FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    WriteTitleHeading(kFisherMode);
    if (Require2x2Table()) return;
    double p = kMissingReal;
    // When the kernel fails, the report keeps its title but gets no P table.
    if (ComputeFisherP(*t, p)) {
        BeginReportTable(0);
        WriteHtml("<tr>");
        WriteNumberCell(kSignificanceLevel, true, false, p, kFisherDigits, false, 0);
        WriteHtml("</tr>");
        EndReportTable();
    }
    AddReportLineCount(1);
}

void WriteMcNemarReport()
{
    FrequencyTableParameters* t = RunningFrequencyTable();
    if (!t) return;
    WriteTitleHeading(kMcNemarMode);
    if (Require2x2Table()) return;
    McNemarResult r{};
    if (!ComputeMcNemar(*t, r)) {
        WriteWarningTable(IDS_TWOSAMPLE_TOO_FEW_VALUES);
        return;
    }
    BeginReportTable(0);
    WriteHtml("<tr><th class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_FREQ_PAIRED_DIFFERENCE);
    WriteHtml("</th><td class='r'>");
    // The result holds fractions and the page shows percentages: 0.1 is written as 10.
    WriteOptionalNumberNowrap(100.0 * r.difference, kPercentDigits, false);
    WriteHtml("</td></tr><tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI_COEFFICIENT);
    WriteHtml("</th><td class='r'>");
    WriteConfidenceInterval(false, 100.0 * r.lower, 100.0 * r.upper, kPercentDigits);
    WriteHtml("</td></tr>");
    EndReportTable();

    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_FREQ_BINOMIAL_HEADING);
    EndHeading();
    BeginReportTable(t->reportWidth);
    WriteHtml("<tr><th class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_FREQ_TWO_SIDED_P);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, false, r.p, kBinomialDigits, false, 0);
    WriteHtml("</tr>");
    EndReportTable();
}
