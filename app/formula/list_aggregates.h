// The aggregates over argument lists: SUM, COUNT and AVERAGE; the single-
// pass list statistics and the order statistics (MIN .. HARMEAN, MEDIAN,
// PERCENTILE, PERCRANK, the TRIMMEAN family, AUCT); the dispersion
// statistics (VARP .. COEFVAR); and the paired statistics COVAR, CORREL and
// SLOPE. Each handler reads its whole list from the formula code, with the
// position on its opcode, and leaves exactly one value on the stack: a
// number, a complex value, or for a matrix item the row of per-column
// results. A failure fails the run and leaves the number 0.
//
// The functions that need the values themselves collect them into work
// buffers that are kept from call to call and grow on demand, one per
// collection in use at a time (a range cell whose formula aggregates in
// turn takes the next one). When a buffer cannot grow the call fails.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// mode: 0 SUM, 3 AVERAGE, 4 COUNT.
void EvalSumCountAverage(FormulaContext& context, int32_t mode);
// mode: 5 MIN, 6 MAX, 9 SUMNEG, 10 SUMPOS, 11 COUNTNEG, 12 COUNTPOS,
// 14 AUCT, 17 GEOMEAN, 18 HARMEAN, 19 MEDIAN, 20 PERCENTILE, 21 PERCRANK,
// 22 TRIMMEAN, 23 TRIMMEANSEM, 24 TRIMMEANLOW, 25 TRIMMEANHIGH, 26 SUMSQ.
void EvalListStatistic(FormulaContext& context, int32_t mode);
// mode: 1 VARP, 2 STDP, 7 STD, 8 VAR, 13 SEM, 15 AVEDEV, 16 COEFVAR.
void EvalDispersionStatistic(FormulaContext& context, int32_t mode);
// mode: 0 COVAR, 1 CORREL, 2 SLOPE. Exactly two items, X then Y, paired
// cell by cell in range order; a pair with a missing member is left out.
void EvalPairedStatistic(FormulaContext& context, int32_t mode);

// The most values one collection may hold. The default is what the array
// layer can address; tests lower it to reach the full-buffer path. A value
// below 1 restores the default.
void SetCollectedValueLimit(int32_t limit);
// Releases the kept work buffers (they are taken again on demand).
void ReleaseListAggregateBuffers();

void RegisterListAggregateFunctions();
