// The V-functions: statistics of a variable expression over every row of
// the worksheet, optionally under a filter expression that must give
// exactly 1 for a row to count (VPERCRANKR instead keeps the rows whose
// group equals the group of the evaluating row). The one-variable functions
// share one pass that computes every statistic at once and keeps the
// result in the column statistics cache, so a column of cells with the same
// V-formula reads the sheet once per data change; the two-variable ones
// (VCOVAR, VCORREL, VSLOPE) make a pass of their own each time.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// The statistic a one-variable function answers with.
enum VariableAggregateCode : int32_t {
    kVariableSum = 0,
    kVariableMean = 1,
    kVariableCount = 2,
    kVariableMinimum = 3,
    kVariableMaximum = 4,
    kVariableNegativeSum = 5,
    kVariablePositiveSum = 6,
    kVariableNegativeCount = 7,
    kVariablePositiveCount = 8,
    kVariableStandardDeviation = 9,
    kVariableVariance = 10,
    kVariableStandardError = 11,
    kVariableNormalityTest = 12,
    kVariableMedian = 13,
    kVariablePercentile = 14,
    kVariablePercentRank = 15,
    kVariableGroupPercentRank = 16,
    kVariableMeanDeviation = 17,
    kVariableCoefficientOfVariation = 18,
    kVariableGeometricMean = 19,
    kVariableHarmonicMean = 20,
    kVariableTrimmedMean = 21,
    kVariableTrimmedMeanError = 22,
    kVariableTrimmedMeanLow = 23,
    kVariableTrimmedMeanHigh = 24,
    kVariableSumOfSquares = 25,
};

// The statistic a two-variable function answers with.
enum VariablePairAggregateCode : int32_t {
    kVariableCovariance = 0,
    kVariableCorrelation = 1,
    kVariableSlope = 2,
};

// With the position on the function's opcode: reads the leading numbers,
// the variable and the filter, answers from the cache or from a pass over
// the rows, and leaves the position behind the closing byte with one value
// on the stack (0.0 and the run failed when there is no answer).
void EvalVariableAggregate(FormulaContext& context, int32_t code);
void EvalVariablePairAggregate(FormulaContext& context, int32_t code);

void RegisterVariableAggregateFunctions();
