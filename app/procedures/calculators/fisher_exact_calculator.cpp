/*
 * Turns four typed counts into a Fisher exact P value and a report page. Reading and testing both
 * come before the first section is opened, so refused input or a test that gives no result clears
 * inputs.Valid and leaves no half-written page.
 */
#include "app/procedures/calculators/fisher_exact_calculator.h"

#include "app/probability/fisher_exact.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

void CalcFisherExactTest(HWND dialog, SummaryDataInputs& inputs)
{
    const int32_t cells[4] = {IDC_CALC_CELL_11, IDC_CALC_CELL_12, IDC_CALC_CELL_21, IDC_CALC_CELL_22};
    // The counts run row by row. In the 3 x 3 table below, a cell stands at 3 * row + column, so
    // counts[1] (row 1, column 2) goes to index 5 and counts[2] (row 2, column 1) to index 7.
    int32_t counts[4] = {};
    if (!ReadCalculatorCountTable(dialog, cells, 4, counts)) {
        inputs.Valid = false;
        return;
    }
    // Row 0 and column 0 receive the margins.
    int32_t table[9] = {0, 0, 0, 0, counts[0], counts[1], 0, counts[2], counts[3]};
    int32_t total = 0;
    double p = 0.0;
    // A row or column without counts (or a test stopped by the user): no
    // test and no page, without a message.
    if (!ComputeFisherExactTest(table, 2, total, p)) {
        inputs.Valid = false;
        return;
    }
    inputs.PValue = p;
    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, p, 6, WideSpan(pText));

    BeginCalculatorSection(CalculatorSection::Data);
    // The four zeros stand where the McNemar page passes its margin items; this page has none.
    WriteDialogItemTable(dialog, DialogItemTable{IDC_CALC_LABEL_1, IDC_CALC_LABEL_2, IDC_CALC_LABEL_3,
                                                 IDC_CALC_LABEL_2B, IDC_CALC_CELL_11, IDC_CALC_CELL_12,
                                                 IDC_CALC_CELL_21, IDC_CALC_CELL_22, 0, 0, 0, 0});
    EndCalculatorSection(CalculatorSection::Data);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
