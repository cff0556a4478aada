#include "app/procedures/calculators/agreement_calculator.h"

#include <algorithm>
#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

constexpr int32_t kFirstCell = 12;
constexpr int32_t kFirstColumnHeading = 32004;
constexpr int32_t kFirstRowHeading = 32010;
constexpr int32_t kDecimals = 5;
// The normal quantile as the page has always written it.
constexpr double kZ = 1.96;
constexpr double kLargestCount = 9007199254740992.0;

int32_t CellItem(int32_t i, int32_t j) { return kFirstCell + kAgreementCategories * (i - 1) + (j - 1); }

// The grid into the table; false after the alert on a cell that is not a
// count. rows and columns: the last row and column that hold text.
bool ReadGrid(HWND dialog, AgreementTable& t, int32_t& rows, int32_t& columns)
{
    t = AgreementTable{};
    rows = columns = 0;
    for (int32_t i = 1; i <= kAgreementCategories; ++i)
        for (int32_t j = 1; j <= kAgreementCategories; ++j) {
            const int32_t item = CellItem(i, j);
            if (IsDialogItemEmpty(dialog, item)) continue;
            rows = std::max(rows, i);
            columns = std::max(columns, j);
            double value = 0.0;
            if (!GetDialogItemReal(dialog, item, value) || !std::isfinite(value) || value < 0.0 ||
                value != std::floor(value) || value > kLargestCount) {
                AlertDialogItem(dialog, item, 258, item);
                return false;
            }
            t.counts[i][j] = value;
            t.counts[i][0] += value;
            t.counts[0][j] += value;
            t.total += value;
        }
    return true;
}

void RememberTable(const AgreementTable& t, int32_t rows, int32_t columns)
{
    for (int32_t i = 0; i <= kAgreementCategories; ++i)
        for (int32_t j = 0; j <= kAgreementCategories; ++j)
            SetRememberedTableCell(i, j, i <= rows && j <= columns ? t.counts[i][j] : kMissingReal);
}

bool WeightedKappa(const AgreementTable& t, bool quadratic, AgreementResult& r)
{
    const int32_t k = t.categories;
    const double n = t.total;
    double po = 0.0, pe = 0.0;
    for (int32_t i = 1; i <= k; ++i)
        for (int32_t j = 1; j <= k; ++j) {
            const double w = AgreementWeight(i, j, k, quadratic);
            po += w * t.counts[i][j] / n;
            pe += w * t.counts[i][0] * t.counts[0][j] / n / n;
        }
    if (pe == 1.0) return false;
    r.kappa = (po - pe) / (1.0 - pe);
    double s = 0.0;
    for (int32_t i = 1; i <= k; ++i)
        for (int32_t j = 1; j <= k; ++j) {
            const double spread = AgreementWeight(i, j, k, quadratic) -
                                  (AgreementRowWeightMean(t, i, quadratic) + AgreementColumnWeightMean(t, j, quadratic)) *
                                      (1.0 - r.kappa);
            s += t.counts[i][j] / n * CheckedPower(spread, 2.0);
        }
    s -= CheckedPower(r.kappa - pe * (1.0 - r.kappa), 2.0);
    r.se = CheckedSqrt(s) / (std::sqrt(n) * (1.0 - pe));
    return true;
}

bool Kappa(const AgreementTable& t, AgreementResult& r)
{
    const int32_t k = t.categories;
    const double n = t.total;
    double po = 0.0, pe = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        po += t.counts[i][i] / n;
        pe += t.counts[i][0] * t.counts[0][i] / n / n;
    }
    if (pe == 1.0) return false;
    r.kappa = (po - pe) / (1.0 - pe);
    // The table as proportions, margins included.
    double p[kAgreementCategories + 1][kAgreementCategories + 1] = {};
    for (int32_t i = 0; i <= k; ++i)
        for (int32_t j = 0; j <= k; ++j) p[i][j] = t.counts[i][j] / n;
    const double q = 1.0 - r.kappa;
    double a = 0.0, b = 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        const double d = 1.0 - (p[i][0] + p[0][i]) * q;
        a += p[i][i] * d * d;
        for (int32_t j = 1; j <= k; ++j)
            if (i != j) b += p[i][j] * (p[0][i] + p[j][0]) * (p[0][i] + p[j][0]);
    }
    b *= q * q;
    const double d = (r.kappa - pe * q) * (r.kappa - pe * q);
    r.se = CheckedSqrt(a + b - d) / (std::sqrt(n) * (1.0 - pe));
    return true;
}

} // namespace

double AgreementWeight(int32_t i, int32_t j, int32_t k, bool quadratic)
{
    const double distance = std::abs(i - j) / double(k - 1);
    return quadratic ? 1.0 - distance * distance : 1.0 - distance;
}

double AgreementRowWeightMean(const AgreementTable& t, int32_t i, bool quadratic)
{
    double sum = 0.0;
    for (int32_t q = 1; q <= t.categories; ++q)
        sum += AgreementWeight(i, q, t.categories, quadratic) * t.counts[0][q] / t.total;
    return sum;
}

double AgreementColumnWeightMean(const AgreementTable& t, int32_t j, bool quadratic)
{
    double sum = 0.0;
    for (int32_t q = 1; q <= t.categories; ++q)
        sum += AgreementWeight(q, j, t.categories, quadratic) * t.counts[q][0] / t.total;
    return sum;
}

bool ComputeAgreement(const AgreementTable& t, bool weighted, bool quadratic, AgreementResult& r)
{
    r = AgreementResult{kMissingReal, kMissingReal, kMissingReal, kMissingReal};
    if (!(weighted ? WeightedKappa(t, quadratic, r) : Kappa(t, r))) return false;
    r.lower = std::max(-1.0, r.kappa - kZ * r.se);
    r.upper = std::min(1.0, r.kappa + kZ * r.se);
    return true;
}

void WriteAgreementDataTable(HWND dialog, int32_t rows, int32_t columns)
{
    int32_t columnHeadings[kAgreementCategories] = {};
    int32_t rowHeadings[kAgreementCategories] = {};
    int32_t cells[kAgreementCategories * kAgreementCategories] = {};
    for (int32_t j = 1; j <= columns; ++j) columnHeadings[j - 1] = kFirstColumnHeading + j - 1;
    for (int32_t i = 1; i <= rows; ++i) {
        rowHeadings[i - 1] = kFirstRowHeading + i - 1;
        for (int32_t j = 1; j <= columns; ++j) cells[(i - 1) * columns + (j - 1)] = CellItem(i, j);
    }
    WriteDialogItemGrid(dialog, columnHeadings, columns, rowHeadings, rows, cells);
}

void CalcInterRaterAgreement(HWND dialog, SummaryDataInputs& inputs)
{
    AgreementTable t{};
    int32_t rows = 0, columns = 0;
    if (!ReadGrid(dialog, t, rows, columns)) {
        inputs.Valid = false;
        return;
    }
    RememberTable(t, rows, columns);
    const bool weighted = CalcKappaWeightedOption();
    SetCalcKappaWeightedOption(weighted);
    t.categories = rows;
    AgreementResult r{};
    // Not a square of at least two categories, or no kappa: no page.
    const bool square = rows == columns && rows >= 2;
    if (!square || (t.total > 0.0 && !ComputeAgreement(t, weighted, CalcKappaWeights() == 1, r))) {
        inputs.Valid = false;
        return;
    }
    BeginCalculatorSection(CalculatorSection::Data);
    WriteAgreementDataTable(dialog, rows, columns);
    EndCalculatorSection(CalculatorSection::Data);
    if (weighted)
        WriteCalculatorOptionSection(dialog, IDC_CALC_OPTION, IDC_CALC_OPTION_A, IDC_CALC_OPTION_B);
    else
        WriteCalculatorOptionSection(dialog, IDC_CALC_OPTION, 0, 0);
    // No subject counted: the table's one warning row.
    if (t.total == 0.0) {
        WriteCalculatorWarningSection(IDS_TWOSAMPLE_TOO_FEW_VALUES);
    } else {
        BeginCalculatorSection(CalculatorSection::Results);
        WriteCalculatorNumberRow(weighted ? IDS_FREQ_WEIGHTED_KAPPA : IDS_FREQ_KAPPA, r.kappa, kDecimals, false);
        WriteCalculatorNumberRow(IDS_FREQ_STANDARD_ERROR, r.se, kDecimals, false);
        WriteCalculatorIntervalRow(IDS_LABEL_CI, r.lower, r.upper, kDecimals, WideView());
        EndCalculatorSection(CalculatorSection::Results);
    }
    WriteCalculatorComment(dialog);
}
