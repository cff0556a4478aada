// The design of the general linear model: the worksheet read once under
// the selection criterion, the dependent variable of case i into element i
// of work vector 29 and its worksheet row into WorkRowNumbers[i], and the
// design columns 1..p of every case, effect coded, into the column store,
// which the estimation then reads in several passes without evaluating a
// formula again.
//
// Effect coding: a case of level j < L - 1 of a factor has 1 in that
// level's column and 0 in the factor's others; a case of the last level
// (the reference) has -1 in every column of the factor. An interaction
// column holds the product of its two main-effect columns. A factor of a
// single level keeps one column, always 1.
#pragma once

#include <cstdint>

#include "app/procedures/regression/glm_parameters.h"

// Builds the design and reads the data. False when the procedure must stop
// without a report: the user stopped, a factor of 64 levels or more or a
// design of more than 127 columns (after the message page), memory or the
// column store failed (after the message). True otherwise, also when no
// case was read (a factor without levels: the caller reports no data).
bool BuildGeneralLinearModelDesign(GeneralLinearModelParameters& p);

// The next case of the column store into rowValues[0..p] in dummy coding:
// the constant 1, the reference level's -1 read as 0, the interaction
// columns the products of the dummy-coded main effects.
void ReadDesignRow(int32_t p, double* rowValues, FactorLevel* const levelArrays[3], const int32_t termOf[3],
                   const int32_t levelCount[3], bool hasInteraction);

// The element of row i, column j of a matrix of the given row length kept
// row by row in one array.
inline int32_t MatrixIndex(int32_t i, int32_t j, int32_t width)
{
    return i * width + j;
}

// The level of a factor that a stored (effect-coded) row belongs to: the
// level whose column holds exactly 1, else the last.
int32_t StoredRowLevel(const double* rowValues, const FactorLevel* levels, int32_t levelCount);
