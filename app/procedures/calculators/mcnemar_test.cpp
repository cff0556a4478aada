/*
 * Tests paired proportions from four typed counts and writes the page. Control runs from clearing
 * the old margins through reading and remembering the counts to the check for an empty table,
 * which must come before the percentages and the test because both divide by the total. The margin
 * percentages are put into the dialog first, and the data table then takes them from there by item
 * id. A missing P value is passed on as kMissingReal and drops its row.
 */
#include "app/procedures/calculators/mcnemar_test.h"

#include <algorithm>
#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/incomplete_gamma.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"
#include "platform/user.h"

// With a = 40, b = 5, c = 15, d = 40 the difference is 10 / 100 = 0.1, the standard error is
// sqrt((80 * 20 + 4 * 5 * 15) / 1000000) = 0.0436, and the interval runs from 0.015 to 0.185. A
// total of 0 would divide by zero.
McNemarResult ComputeMcNemarTest(int32_t a, int32_t b, int32_t c, int32_t d)
{
    McNemarResult r{};
    // In doubles: the products of counts near the 32-bit limit overflow
    // any integer type.
    const double n = static_cast<double>(a) + b + c + d;
    r.difference = (static_cast<double>(c) - b) / n;
    const double se =
        std::sqrt(((static_cast<double>(a) + d) * (static_cast<double>(b) + c) + 4.0 * b * static_cast<double>(c)) /
                  (n * n * n));
    r.lower = r.difference - 1.96 * se;
    r.upper = r.difference + 1.96 * se;
    OrderReals(r.lower, r.upper);
    // The Wald limits can leave the possible range: a = 0, b = 1, c = 9, d = 0 gives 0.8 + 0.37 =
    // 1.17, which is cut to 1.
    r.lower = std::max(r.lower, -1.0);
    r.upper = std::min(r.upper, 1.0);
    r.p = kMissingReal;
    const double discordant = static_cast<double>(b) + c;
    // Only the discordant pairs enter the test. At probability 0.5 the binomial distribution is
    // symmetric, so the smaller count can stand for either direction: b = 5 and c = 15 ask for 5
    // of 20. Without discordant pairs P stays missing.
    if (discordant > 0.0) BinomialCumulativeProbability(std::min(b, c), discordant, 0.5, true, r.p);
    return r;
}

// For the counts 40, 5, 15, 40 the columns show 55.0% and 45.0%, the rows 45.0% and 55.0%. The
// total must be above 0.
void ShowMarginPercentage(HWND dialog, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const double n = static_cast<double>(a) + b + c + d;
    const struct {
        int32_t item;
        double total;
    } margins[] = {
        {IDC_CALC_MARGIN_COLUMN_1, static_cast<double>(a) + c},
        {IDC_CALC_MARGIN_COLUMN_2, static_cast<double>(b) + d},
        {IDC_CALC_MARGIN_ROW_1, static_cast<double>(a) + b},
        {IDC_CALC_MARGIN_ROW_2, static_cast<double>(c) + d},
    };
    for (const auto& margin : margins) {
        WCHAR text[64] = {};
        FormatRealFixed(100.0 * margin.total / n, 1, WideSpan(text));
        AppendString(WideSpan(text), WideView(u"%"));
        SetDlgItemTextW(dialog, margin.item, text);
    }
}

void CalcMcNemarTest(HWND dialog, SummaryDataInputs& inputs)
{
    // Clears the percentages of an earlier run before anything can return, so a refused or empty
    // table does not show old margins. The loop relies on the four margin ids being consecutive,
    // from the first column to the second row.
    for (int32_t item = IDC_CALC_MARGIN_COLUMN_1; item <= IDC_CALC_MARGIN_ROW_2; ++item)
        SetDlgItemTextW(dialog, item, u"");
    const int32_t cells[4] = {IDC_CALC_CELL_11, IDC_CALC_CELL_12, IDC_CALC_CELL_21, IDC_CALC_CELL_22};
    int32_t counts[4] = {};
    if (!ReadCalculatorCountTable(dialog, cells, 4, counts)) {
        inputs.Valid = false;
        return;
    }
    // The remembered table is 3 x 3, with zeros in row 0 and column 0; cell (2, 1) takes
    // counts[2]. This happens before the check for an empty table, so four zeros are remembered
    // too.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            SetRememberedTableCell(i, j, i == 0 || j == 0 ? 0.0 : static_cast<double>(counts[(i - 1) * 2 + (j - 1)]));
    const int32_t a = counts[0], b = counts[1], c = counts[2], d = counts[3];
    // Summed in 64 bits, since four 32-bit counts can exceed the 32-bit range.
    if (static_cast<int64_t>(a) + b + c + d == 0) {
        // In a section of its own, so that the row stands in a table.
        WriteCalculatorWarningSection(IDS_TWOSAMPLE_TOO_FEW_VALUES);
        return;
    }
    ShowMarginPercentage(dialog, a, b, c, d);
    const McNemarResult r = ComputeMcNemarTest(a, b, c, d);

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemTable(dialog, DialogItemTable{IDC_CALC_LABEL_1, IDC_CALC_LABEL_2, IDC_CALC_LABEL_3,
                                                 IDC_CALC_LABEL_2B, IDC_CALC_CELL_11, IDC_CALC_CELL_12,
                                                 IDC_CALC_CELL_21, IDC_CALC_CELL_22, IDC_CALC_MARGIN_COLUMN_1,
                                                 IDC_CALC_MARGIN_COLUMN_2, IDC_CALC_MARGIN_ROW_1,
                                                 IDC_CALC_MARGIN_ROW_2});
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorNumberUnitRow(IDS_CALC_PAIRED_DIFFERENCE, 100.0 * r.difference, 2, false, WideView(u"%"));
    WriteCalculatorIntervalRow(IDS_LABEL_CI, 100.0 * r.lower, 100.0 * r.upper, 2, WideView(u"%"));
    // With b + c = 0 there is no P row, and inputs.PValue keeps its earlier value.
    if (r.p != kMissingReal) {
        inputs.PValue = r.p;
        WCHAR pText[kCalculatorTextCapacity] = {};
        FormatPValue(true, true, r.p, 4, WideSpan(pText));
        WriteCalculatorTextRow(IDS_CALC_MCNEMAR_P, WideView(pText));
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
