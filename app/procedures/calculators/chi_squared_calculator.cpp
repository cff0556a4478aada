#include "app/procedures/calculators/chi_squared_calculator.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

constexpr int32_t kFirstCell = 12;
constexpr int32_t kFirstColumnHeading = 32002;
constexpr int32_t kFirstRowHeading = 32008;
// Counts stay exact in a double up to 2^53.
constexpr double kLargestCount = 9007199254740992.0;

int32_t CellItem(int32_t r, int32_t c) { return kFirstCell + kChiSquaredColumns * (r - 1) + (c - 1); }

// The grid into the table; false after the alert on a cell that is not a
// count. lastItem: the last cell that held text.
bool ReadGrid(HWND dialog, ContingencyTable& t, int32_t& lastItem)
{
    t = ContingencyTable{};
    lastItem = kFirstCell;
    for (int32_t r = 1; r <= kChiSquaredRows; ++r) t.typedRow[r] = r;
    for (int32_t c = 1; c <= kChiSquaredColumns; ++c) t.typedColumn[c] = c;
    for (int32_t r = 1; r <= kChiSquaredRows; ++r)
        for (int32_t c = 1; c <= kChiSquaredColumns; ++c) {
            const int32_t item = CellItem(r, c);
            if (IsDialogItemEmpty(dialog, item)) continue;
            lastItem = item;
            if (r > t.rows) t.rows = r;
            if (c > t.columns) t.columns = c;
            double value = 0.0;
            if (!GetDialogItemReal(dialog, item, value) || !std::isfinite(value) || value < 0.0 ||
                value != std::floor(value) || value > kLargestCount) {
                AlertDialogItem(dialog, item, 258, item);
                return false;
            }
            t.counts[r][c] = value;
            t.counts[r][0] += value;
            t.counts[0][c] += value;
            t.total += value;
        }
    return true;
}

// The table as typed, totals included, for the recent command.
void RememberTable(const ContingencyTable& t)
{
    for (int32_t r = 0; r <= kChiSquaredRows; ++r)
        for (int32_t c = 0; c <= kChiSquaredColumns; ++c)
            SetRememberedTableCell(r, c, r <= t.rows && c <= t.columns ? t.counts[r][c] : kMissingReal);
}

void WriteResults(const ContingencyTable& t, bool trend)
{
    BeginCalculatorSection(CalculatorSection::Results);
    WCHAR pText[kCalculatorTextCapacity] = {};
    if (trend) {
        double chi = 0.0, p = 0.0;
        if (CalcChiSquaredTrendTest(t, t.rows == 2 ? 2 : 1, chi, p)) {
            FormatPValue(true, true, p, 4, WideSpan(pText));
            WriteCalculatorNumberRow(IDS_FREQ_TREND_CHI_SQUARED, chi, 3, false);
            WriteCalculatorNumberRow(IDS_LABEL_DEGREES_OF_FREEDOM, 1, 0, false);
            WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
        } else {
            WriteHtml("<tr><td>");
            WriteUiLabel(kWarningText, IDS_TWOSAMPLE_TOO_FEW_VALUES);
            WriteHtml("</td></tr>");
        }
    } else {
        const ChiSquaredResult r = ComputeChiSquaredTest(t);
        FormatPValue(true, true, r.p, 4, WideSpan(pText));
        WriteCalculatorNumberRow(IDS_CALC_CHI_SQUARED, r.chiSquared, 3, false);
        WriteCalculatorNumberRow(IDS_LABEL_DEGREES_OF_FREEDOM, r.df, 0, false);
        WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
        WriteCalculatorNumberRow(IDS_CALC_CONTINGENCY_COEFFICIENT, r.contingency, 3, false);
    }
    EndCalculatorSection(CalculatorSection::Results);
}

} // namespace

void DropEmptyTableLines(ContingencyTable& t)
{
    for (int32_t r = 1; r <= t.rows;) {
        if (t.counts[r][0] != 0.0) {
            ++r;
            continue;
        }
        for (int32_t q = r; q < kChiSquaredRows; ++q) {
            for (int32_t c = 0; c <= kChiSquaredColumns; ++c) t.counts[q][c] = t.counts[q + 1][c];
            t.typedRow[q] = t.typedRow[q + 1];
        }
        for (int32_t c = 0; c <= kChiSquaredColumns; ++c) t.counts[kChiSquaredRows][c] = 0.0;
        --t.rows;
    }
    for (int32_t c = 1; c <= t.columns;) {
        if (t.counts[0][c] != 0.0) {
            ++c;
            continue;
        }
        for (int32_t q = c; q < kChiSquaredColumns; ++q) {
            for (int32_t r = 0; r <= kChiSquaredRows; ++r) t.counts[r][q] = t.counts[r][q + 1];
            t.typedColumn[q] = t.typedColumn[q + 1];
        }
        for (int32_t r = 0; r <= kChiSquaredRows; ++r) t.counts[r][kChiSquaredColumns] = 0.0;
        --t.columns;
    }
}

ChiSquaredResult ComputeChiSquaredTest(const ContingencyTable& t)
{
    const int32_t rows = t.rows, columns = t.columns;
    const double n = t.total;
    ChiSquaredResult r{0.0, 0, kMissingReal, kMissingReal};
    r.df = rows == 1 ? columns - 1 : columns == 1 ? rows - 1 : (rows - 1) * (columns - 1);
    if (rows == 2 && columns == 2) {
        const double a = t.counts[1][1], b = t.counts[1][2], c = t.counts[2][1], d = t.counts[2][2];
        r.chiSquared = CheckedSquare(a * d - b * c) * (n - 1.0) / ((a + b) * (c + d) * (a + c) * (b + d));
    } else {
        for (int32_t i = 1; i <= rows; ++i)
            for (int32_t j = 1; j <= columns; ++j) {
                const double e = columns == 1 ? n / rows : rows == 1 ? n / columns : t.counts[i][0] * t.counts[0][j] / n;
                const double d = t.counts[i][j] - e;
                r.chiSquared += d * d / e;
            }
    }
    double p = kMissingReal;
    if (ChiSquaredUpperTail(r.df, r.chiSquared, p)) r.p = p;
    r.contingency = CheckedSqrt(r.chiSquared / (r.chiSquared + n));
    return r;
}

bool CalcChiSquaredTrendTest(const ContingencyTable& t, int32_t direction, double& chiSquared, double& p)
{
    const int32_t k = direction == 1 ? t.rows : t.columns;
    const double n = t.total;
    double a = 0.0, sumT = 0.0, sumTA = 0.0, sumTT = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        const double ai = direction == 1 ? t.counts[i][1] : t.counts[1][i];
        const double ni = direction == 1 ? t.counts[i][0] : t.counts[0][i];
        a += ai;
        sumT += i * ni;
        sumTA += i * ai;
        sumTT += double(i) * i * ni;
    }
    if (a == n || sumTT == n * (sumT / n) * (sumT / n)) return false;
    const double proportion = a / n;
    const double mean = sumT / n;
    const double numerator = sumTA - a * mean;
    chiSquared = numerator * numerator / (proportion * (1.0 - proportion)) / (sumTT - n * mean * mean);
    p = kMissingReal;
    return ChiSquaredUpperTail(1, chiSquared, p);
}

void WriteContingencyDataTable(HWND dialog, const ContingencyTable& t)
{
    int32_t columnHeadings[kChiSquaredColumns] = {};
    int32_t rowHeadings[kChiSquaredRows] = {};
    int32_t cells[kChiSquaredRows * kChiSquaredColumns] = {};
    for (int32_t c = 1; c <= t.columns; ++c) columnHeadings[c - 1] = kFirstColumnHeading + t.typedColumn[c] - 1;
    for (int32_t r = 1; r <= t.rows; ++r) {
        rowHeadings[r - 1] = kFirstRowHeading + t.typedRow[r] - 1;
        for (int32_t c = 1; c <= t.columns; ++c)
            cells[(r - 1) * t.columns + (c - 1)] = CellItem(t.typedRow[r], t.typedColumn[c]);
    }
    WriteDialogItemGrid(dialog, columnHeadings, t.columns, rowHeadings, t.rows, cells);
}

void CalcChiSquaredTest(HWND dialog, SummaryDataInputs& inputs)
{
    ContingencyTable t{};
    int32_t lastItem = kFirstCell;
    if (!ReadGrid(dialog, t, lastItem)) {
        inputs.Valid = false;
        return;
    }
    RememberTable(t);
    DropEmptyTableLines(t);
    // Fewer than two lines either way: nothing to test, and no page to
    // print or save.
    if (t.rows < 2 && t.columns < 2) {
        inputs.Valid = false;
        return;
    }
    const bool trend = inputs.TableOption != 0;
    if (trend && !((t.rows == 2 && t.columns > 2) || (t.columns == 2 && t.rows > 2))) {
        AlertDialogItem(dialog, lastItem, 276, lastItem);
        inputs.Valid = false;
        return;
    }
    BeginCalculatorSection(CalculatorSection::Data);
    WriteContingencyDataTable(dialog, t);
    EndCalculatorSection(CalculatorSection::Data);
    WriteCalculatorOptionSection(dialog, IDC_CALC_OPTION, 0, 0);
    WriteResults(t, trend);
    WriteCalculatorComment(dialog);
}
