/*
 * Computes and prints a likelihood ratio with its 95% interval for each filled row of the dialog.
 * The rows are read in full first, because each ratio needs the totals over all rows; the totals
 * are then checked, the counts remembered, and the table written in a second pass. Row numbers run
 * from 1 to 12 throughout, so the row arrays have an unused element 0. Infinity travels as an
 * ordinary double from the computation to the page, where it becomes a symbol.
 */
#include "app/procedures/calculators/interval_likelihood_ratios.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

constexpr double kZ = 1.96;
constexpr int32_t kRows = 12;
constexpr int32_t kFirstItem = 12;

struct TypedRow {
    bool used;
    double positive, negative;
};

// Positive and negative items alternate: row 1 has items 12 and 13, row 2 has 14 and 15, and row
// 12 has 34 and 35. Both functions expect a row from 1.
int32_t PositiveItem(int32_t row) { return kFirstItem + 2 * (row - 1); }
int32_t NegativeItem(int32_t row) { return kFirstItem + 1 + 2 * (row - 1); }

// Reads through an int32_t, so the double holds a whole number exactly; value stays unchanged when
// the read fails.
bool ReadCount(HWND dialog, int32_t item, double& value)
{
    int32_t count = 0;
    if (!ReadCalculatorCount(dialog, item, count)) return false;
    value = count;
    return true;
}

// The rows in dialog order; false after the alert of the first fault.
bool ReadRows(HWND dialog, TypedRow (&rows)[kRows + 1])
{
    for (int32_t i = 1; i <= kRows; ++i) {
        rows[i] = TypedRow{false, 0.0, 0.0};
        const bool positiveEmpty = IsDialogItemEmpty(dialog, PositiveItem(i));
        const bool negativeEmpty = IsDialogItemEmpty(dialog, NegativeItem(i));
        if (positiveEmpty && negativeEmpty) continue;
        // A half-filled row is refused, with the alert on the item that is empty. A typed 0 is not
        // empty, so it counts as filled.
        if (positiveEmpty != negativeEmpty) {
            const int32_t empty = positiveEmpty ? PositiveItem(i) : NegativeItem(i);
            AlertDialogItem(dialog, empty, 232, empty);
            return false;
        }
        if (!ReadCount(dialog, PositiveItem(i), rows[i].positive) ||
            !ReadCount(dialog, NegativeItem(i), rows[i].negative))
            return false;
        // Set only after both reads succeed, so a used row has two valid counts.
        rows[i].used = true;
    }
    return true;
}

void WriteFixedText(const char16_t* text) { WriteReportText(kResultText, WideView(text)); }

void WriteLimit(double x)
{
    // The exact comparison works because infinity is assigned as a marker and compares equal to
    // itself.
    if (x == kInfiniteRatio)
        WriteFixedText(u"&#8734;");
    else
        WriteNumberNowrap(x, 3);
}

void WriteHeadingRow()
{
    WriteHtml("<tr><th scope='column' class='th l'>");
    WriteUiLabel(kNormalText, IDS_ILR_TEST_VALUE);
    for (uint32_t id : {IDS_ILR_POSITIVE, IDS_ILR_NEGATIVE, IDS_ILR_LIKELIHOOD_RATIO, IDS_LABEL_CI}) {
        WriteHtml("</th><th class='r'>");
        WriteUiLabel(kNormalText, id);
    }
    WriteHtml("</th></tr>");
}

} // namespace

// The ratio uses the counts as typed, the limits the adjusted pp and qq. With 10 of 50 positive
// and 5 of 100 negative cases the ratio is 10 * 100 / (5 * 50) = 4, s is sqrt(0.1 - 0.02 + 0.2 -
// 0.01) = 0.52, and the limits are 4 / 2.77 = 1.44 and 4 * 2.77 = 11.08. Totals of 0 would divide
// by zero, so the caller must rule them out.
IntervalLikelihoodRatio ComputeIntervalLikelihoodRatio(double p, double q, double totalPositive,
                                                       double totalNegative)
{
    IntervalLikelihoodRatio lr{};
    lr.ratio = q == 0.0 ? kInfiniteRatio : p * totalNegative / (q * totalPositive);
    if (p == 0.0 && q == 0.0) {
        lr.lower = 0.0;
        lr.upper = kInfiniteRatio;
        return lr;
    }
    double pp = p == 0.0 ? 0.5 : p;
    double qq = q == 0.0 ? 0.5 : q;
    // When one row holds every case, both differences under the root below are 0 and the interval
    // would shrink to a point. Half a case less on each side keeps s above 0. If only one side is
    // full, the other side's term does that already.
    if (pp == totalPositive && qq == totalNegative) {
        pp = totalPositive - 0.5;
        qq = totalNegative - 0.5;
    }
    const double ratio = (pp / totalPositive) / (qq / totalNegative);
    const double s = std::sqrt(1.0 / pp - 1.0 / totalPositive + 1.0 / qq - 1.0 / totalNegative);
    // Counts are whole, so 0.5 marks a zero count, or a total of 1 that was just reduced by half a
    // case. On the positive side the lower limit then becomes 0, on the negative side the upper
    // limit becomes infinite.
    lr.lower = pp == 0.5 ? 0.0 : ratio * std::exp(-kZ * s);
    lr.upper = qq == 0.5 ? kInfiniteRatio : ratio * std::exp(kZ * s);
    return lr;
}

// The row number is that of the dialog, so skipped rows leave gaps in the numbering. A lower limit
// of 0 is written as a plain 0 only when both counts are 0; otherwise it is formatted like the
// other numbers.
void WriteLikelihoodRatioRow(int32_t row, double p, double q, const IntervalLikelihoodRatio& lr)
{
    WriteHtml("<tr><th scope='row' class='l'>");
    WriteUiText(row);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(p, 0);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(q, 0);
    WriteHtml("</td><td class='r'>");
    WriteLimit(lr.ratio);
    WriteHtml("</td><td class='r'>");
    // A row without cases has the whole half-line as its interval.
    if (p == 0.0 && q == 0.0)
        WriteFixedText(u"0");
    else
        WriteLimit(lr.lower);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    WriteLimit(lr.upper);
    WriteHtml("</td></tr>");
}

void CalcLikelihoodRatios(HWND dialog, SummaryDataInputs& inputs)
{
    // Starts out as refused, so that each early return below leaves the input invalid; only the
    // end of the checks sets Valid to true.
    inputs.Valid = false;
    inputs.ErrorItem = -1;
    TypedRow rows[kRows + 1] = {};
    if (!ReadRows(dialog, rows)) return;
    double totalPositive = 0.0, totalNegative = 0.0;
    int32_t last = 0;
    for (int32_t i = 1; i <= kRows; ++i) {
        if (!rows[i].used) continue;
        totalPositive += rows[i].positive;
        totalNegative += rows[i].negative;
        last = i;
        // Ends as the negative item of the last used row and keeps that value on success too; it
        // stays -1 when reading fails or no row is used.
        inputs.ErrorItem = NegativeItem(i);
    }
    if (last == 0) {
        AlertDialogItem(dialog, kFirstItem, 232, kFirstItem);
        return;
    }
    // The order matters: without any cases all three conditions hold, and the first entry gives
    // the more general alert. Once all have passed, both totals are above 0, as the ratio
    // computation requires.
    const struct {
        bool bad;
        int32_t item;
        int32_t alert;
    } checks[] = {
        {totalPositive + totalNegative == 0.0, NegativeItem(last), IDS_CALC_ILR_NO_CASES},
        {totalPositive == 0.0, PositiveItem(last), IDS_CALC_ILR_NO_POSITIVE},
        {totalNegative == 0.0, NegativeItem(last), IDS_CALC_ILR_NO_NEGATIVE},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        return;
    }
    // All 12 rows are stored, the unused ones as missing, so no count of an earlier run survives.
    // Refused input returns before this and leaves the remembered cells alone.
    for (int32_t i = 1; i <= kRows; ++i) {
        SetRememberedTableCell(0, i - 1, rows[i].used ? rows[i].positive : kMissingReal);
        SetRememberedTableCell(1, i - 1, rows[i].used ? rows[i].negative : kMissingReal);
    }
    inputs.Valid = true;

    BeginCalculatorSection(CalculatorSection::Results);
    WriteHeadingRow();
    for (int32_t i = 1; i <= kRows; ++i) {
        if (!rows[i].used) continue;
        const IntervalLikelihoodRatio lr =
            ComputeIntervalLikelihoodRatio(rows[i].positive, rows[i].negative, totalPositive, totalNegative);
        WriteLikelihoodRatioRow(i, rows[i].positive, rows[i].negative, lr);
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
