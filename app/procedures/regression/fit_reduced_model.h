// The residual sum of squares of a least-squares fit of the dependent
// variable (element i of work vector 29 for case i = 1..n) on the design
// columns kept in the open column store, leaving out a set of columns.
// Column 0 is the constant, columns 1..p are the store's. The general
// linear model calls it once per term; the repeated-measures analysis of
// variance calls it with a design of its own.
//
// A fit that keeps the constant takes its sums about provisional means (the
// first case's values) and solves for the slopes on sums of deviations, the
// constant recovered from the means: a covariate around 10^6 or a dependent
// variable around 10^8 keeps its digits. The fit without the constant has
// nothing to absorb a shift and uses the raw sums.
//
// On return crossProducts holds [X'y, X'X] of the kept columns, renumbered
// 0..q in column order, row by row with row length matrixWidth; element 0
// of row r the sum of x_r y. coefficients[0..q] receives the solution.
// A pivot of the elimination not above 1e-12 times its row's diagonal
// element counts as 0: the system is singular and residualSS the largest
// double.
#pragma once

#include <cstdint>

#include "app/procedures/regression/glm_parameters.h"

// False only when the user stopped the pass.
bool FitReducedModel(int32_t caseCount, int32_t columnCount, int32_t matrixWidth, double* crossProducts,
                     double* rowValues, double* coefficients, FactorLevel* const levelArrays[3],
                     const int32_t termOf[3], const int32_t levelCount[3], bool hasInteraction, double sumY2,
                     const GlmColumnSet& excludedColumns, bool dummyCoding, double& residualSS);

// Solves the m + 1 unknowns of rows 0..m of a matrix kept row by row with
// the given row length, column 0 the right-hand side and column r + 1 the
// coefficients of unknown r, by elimination without exchanges on a copy; a
// pivot not above 1e-12 times its row's original diagonal element counts
// as 0 and answers false. The matrix is not changed.
bool SolveNormalEquations(const double* matrix, int32_t width, int32_t m, double* x);
