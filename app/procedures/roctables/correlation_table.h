// The correlation table: Pearson's or Spearman's correlation of every pair
// of a list of variables, shown as a table of r, P and the number of pairs
// per cell, or as a colour matrix (red for r = 1 through green for r = 0 to
// blue for r = -1) under its colour scale, the variables ordered so that
// the strongly and positively correlated ones come first.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

struct MultiVariableTableRecord;
struct MultiVariableTableRun;
struct SavedAnalysis;
struct HWND__;

constexpr int32_t kCorrelationTableReportId = 1877;
constexpr int32_t kCorrelationTableHelpId = 596;

// One pair of variables; cell (i, j) of n variables is at i x n + j, and
// (j, i) holds the same. The diagonal is never computed.
struct CorrelationCell
{
    // 0 when it could not be computed.
    double r = 0.0;
    // Two-sided; the missing value when it could not be computed.
    double p = 0.0;
    // Rows with a number in both variables that the filter accepts.
    uint32_t pairCount = 0;
    // The correlation routine succeeded (at least 2 pairs, both variables
    // with spread in them).
    uint8_t ok = 0;
};

// A variable's place in the colour matrix: the mean of sign(r) r^2 over
// its computed pairs, -10 when it has none.
struct CorrelationOrderEntry
{
    double meanSignedSquare = 0.0;
    uint32_t variable = 0;
};

// The order array the two callbacks below work on (items 1-based), set
// while the colour matrix is sorted; null otherwise.
extern CorrelationOrderEntry* CorrelationOrder;
// Entry i before entry j when its mean signed square is greater, so that
// HeapSortIndexed, which sorts ascending by it, gives decreasing strength.
bool CorrelationOrderLess(void* context, uint32_t i, uint32_t j);
void SwapCorrelationOrder(void* context, uint32_t i, uint32_t j);

// What the computation keeps for the page.
struct CorrelationTableCells
{
    // 1: Spearman's rank correlation, else Pearson's.
    uint32_t method = 0;
    bool colourMatrix = false;
    bool hasFilter = false;
    uint32_t variables = 0;
    NameString filterText;
    std::vector<NameString> names;
    std::vector<CorrelationCell> cells;
    // Set by the writers; the page's width is 10 x this count.
    int32_t widthCount = 0;

    const CorrelationCell& At(uint32_t i, uint32_t j) const { return cells[size_t(i) * variables + j]; }
};

const CorrelationTableCells* CorrelationCellsOf(const MultiVariableTableRun& run);

// The cell colour of r: hue (1 - r) x 120 degrees, saturation and value
// 0.98, as 0x00BBGGRR.
COLORREF CorrelationColour(double r);
// "#RRGGBB" of CorrelationColour(r), to the page.
void WriteCorrelationColour(double r);

// The table of numbers and the colour matrix with its scale, each with the
// method and filter notes; both set the width count.
void WriteCorrelationTable(CorrelationTableCells& cells);
void WriteCorrelationColourMatrix(CorrelationTableCells& cells);

// The steps of the shared road. Compute reads the data and correlates every
// pair into the run; false when the user pressed Esc or memory ran out (the
// message shown). Write is the page's body (either form, as the record's
// flag says). Release frees what compute kept.
bool ComputeCorrelationCells(MultiVariableTableRun& run);
void WriteCorrelationReport(MultiVariableTableRun& run);
void ReleaseCorrelationCells(MultiVariableTableRun& run);
