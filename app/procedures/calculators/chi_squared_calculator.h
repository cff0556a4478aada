// The chi-squared test of a typed table of up to 9 x 6 counts: the test of
// independence, of goodness of fit with equal expected frequencies for a
// single row or column, the contingency coefficient, and with the trend
// option the chi-squared test for trend of a 2 x k or k x 2 table.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SummaryDataInputs;

constexpr int32_t kChiSquaredRows = 9;
constexpr int32_t kChiSquaredColumns = 6;

// The counts O[r][c] (1-based), the row totals in column 0, the column
// totals in row 0; rows and columns the lines in use. Each line keeps the
// dialog row or column it was typed in.
struct ContingencyTable {
    double counts[kChiSquaredRows + 1][kChiSquaredColumns + 1];
    double total;
    int32_t rows;
    int32_t columns;
    int32_t typedRow[kChiSquaredRows + 1];
    int32_t typedColumn[kChiSquaredColumns + 1];
};

// Drops the rows and then the columns whose total is 0, moving the later
// lines up or left.
void DropEmptyTableLines(ContingencyTable& t);

struct ChiSquaredResult {
    double chiSquared;
    int32_t df;
    double p;
    double contingency;
};
// The test of independence, or of equal frequencies for one row or column.
ChiSquaredResult ComputeChiSquaredTest(const ContingencyTable& t);

// direction 1: the trend over the rows of a k x 2 table, 2: over the
// columns of a 2 x k table. False when the test is not defined (every case
// in the first line, or the scores without spread).
bool CalcChiSquaredTrendTest(const ContingencyTable& t, int32_t direction, double& chiSquared, double& p);

// The tested table under the headings of its own dialog rows and columns.
void WriteContingencyDataTable(HWND dialog, const ContingencyTable& t);

// Kind 8: the grid of items 12.. read here; TableOption the trend option.
void CalcChiSquaredTest(HWND dialog, SummaryDataInputs& inputs);
