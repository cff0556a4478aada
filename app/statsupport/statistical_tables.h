// The constant tables the statistical procedures consult: the two-sided 5%
// points of Student's t, the correlation between the areas under two ROC
// curves of the same cases (Hanley and McNeil 1983, Table 1, with columns
// for r = 0 and r = 1 added), the upper 5% and 1% points of the studentized
// range for 2 to 10 means, and the orthogonal polynomial contrasts for 2 to
// 26 equally spaced levels (Fisher and Yates).
//
// Every table is constant data of the program, so it exists from the first
// instruction to the last: a reader never meets a table that start-up
// failed to build, and the module's life-cycle routines have nothing to take
// or give back. The studentized-range points other than the published rows and
// the polynomial coefficients were made by scripts/make-studentized-range-table
// and scripts/make-orthogonal-polynomials.
#pragma once

#include <cstdint>

#include "app/probability/probability.h"

constexpr int kRocAreaTableRows = 13;
constexpr int kRocAreaTableColumns = 48;

// The module's one block. TCriticalTable is the table that the two-sided 5%
// t critical value reads when the numeric library's quantile fails
// (kTCriticalValueTable, kTCriticalValueCount entries in ascending df).
// RocAreaCorrelationTable: row 0, columns 1..47, the grid of r x 100 (0, 2,
// .., 90, 100); column 0, rows 1..12, the grid of the mean area x 1000 (700,
// 725, .., 975); the body the correlation of the two areas x 100.
struct StatisticalTablesBlock {
    const TCriticalValueEntry* TCriticalTable;
    int16_t RocAreaCorrelationTable[kRocAreaTableRows][kRocAreaTableColumns];
};
extern const StatisticalTablesBlock StatisticalTables;

// Module initialiser: registers FreeStatisticalTables and builds the block.
void InitStatisticalTables();
// The block is written into the program: there is nothing to build.
void BuildStatisticalTables();
// Nothing to give back; kept as the module's exit step.
void FreeStatisticalTables();

// The correlation between the areas of two ROC curves from the same cases,
// for the mean correlation r of the two tests' results and the mean area A,
// both clamped to 0..1: bilinear in the table inside areas 0.700..0.975,
// r * r^(A - 0.5) outside.
double LookupRocAreaCorrelation(double r, double area);

// The working table of the studentized range lookup: row 0 the df grid (1 to
// 50, 55, 60, 65, 70, 75, 80, 100, 120, 240, and 10000 for infinite df),
// row k - 1 the upper point for k means at each grid df.
constexpr int kStudentizedRangeRows = 10;
constexpr int kStudentizedRangeColumns = 60;
struct StudentizedRangeWorkTable {
    double cells[kStudentizedRangeRows][kStudentizedRangeColumns];
};
// Write all 600 cells with the upper 5% or the upper 1% points.
void FillStudentizedRange05(StudentizedRangeWorkTable& table);
void FillStudentizedRange01(StudentizedRangeWorkTable& table);
// q(p; k, df) for p 0.01 or 0.05 (to within a few units in the last place)
// and k 2..10, linear in df between grid points; df 10000 and above read
// the infinite-df column. False with q = 0 for any other p or k and for df
// below 1, where the caller computes the quantile itself.
bool LookupStudentizedRange(double p, int32_t df, int32_t k, double& q);

// The linear, quadratic and cubic contrasts for n equally spaced levels, as
// the smallest whole numbers with the highest-degree term positive: level i
// at index i - 1, indices n..25 zero, and a degree not below n all zero.
// For n outside 2..26 nothing is written and the answer is false.
constexpr int kOrthogonalLevelsMax = 26;
bool GetOrthogonalPolynomialCoefficients(int32_t n, double (&linear)[kOrthogonalLevelsMax],
                                         double (&quadratic)[kOrthogonalLevelsMax],
                                         double (&cubic)[kOrthogonalLevelsMax]);
