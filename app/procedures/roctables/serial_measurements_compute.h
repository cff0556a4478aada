// The serial measurements computation: the rows read into cases, each
// case's curve reduced to its summary measure (trapezoidal area over one
// of three baselines, extremes and their first times, changes, the largest
// signed deviation, the time-weighted average, the share of the span spent
// beyond a threshold), the measure described per group, and the groups
// compared by a test the data choose: for two groups the pooled-variance
// t-test or the Mann-Whitney test, for more the one-way analysis of
// variance or the Kruskal-Wallis test (ties corrected), optionally on the
// base-10 logarithms of the measures.
//
// Work vectors: 1 and 2 the observations' times and values (their case
// numbers in the row numbers), 4 one group's measures, 5 every measure in
// group order, 6 the group of each element of 5, 7 and 8 scratch.
#pragma once

#include <cstdint>

struct SerialMeasurementsRecord;

// The whole computation; false when it wrote a page of its own (no data,
// a problem page) or failed silently (empty names, Esc, a 15th group after
// its warning, memory).
bool ComputeSerialMeasurements(SerialMeasurementsRecord& record);

// Each case's summary measure into the case, and into vectors 4, 5 and 6
// with the group statistics; with useLog a value above 0 is taken as its
// base-10 logarithm. 0 ok, -1 statistics failed, -2 first value 0 for
// measure 8, -3 first value 0 for measure 11.
int32_t FillSummaryMeasureVectors(SerialMeasurementsRecord& record, bool useLog);
// Vector 7 = (vector 5 - group mean) / group SD; false when a group's SD
// is 0 or missing.
bool StandardizeByGroup(const SerialMeasurementsRecord& record, int32_t n);

bool ComputeSerialTTest(SerialMeasurementsRecord& record);
bool ComputeSerialAnova(SerialMeasurementsRecord& record);
bool ComputeSerialMannWhitney(SerialMeasurementsRecord& record);
bool ComputeSerialKruskalWallis(SerialMeasurementsRecord& record);
// Vector 5 ascending, vector 6 carried along.
bool LessSummaryValue(void* context, uint32_t i, uint32_t j);
void SwapSummaryValues(void* context, uint32_t i, uint32_t j);

// The time spent beyond the threshold along the case's curve: segments
// wholly beyond count whole, a crossing segment up to or after the
// crossing by linear interpolation.
double SerialTimeBeyondThreshold(const double* times, const double* values, int32_t n, double threshold,
                                 int32_t comparison);
// The trapezoidal area between the curve and the level b.
double SerialArea(const double* times, const double* values, int32_t n, double b);
