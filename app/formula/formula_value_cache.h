// Results of the formula machine's whole-column aggregates (the
// V-functions), kept while the worksheet's data stay as they are. Entries
// are keyed by the code bytes of the aggregate's arguments and one number
// and are all dropped when the sheet's change count moves or the sheet is
// cleared. Interface thread only.
#pragma once

#include <cstdint>

// One variable expression with its filter summarised over the sheet. A
// statistic that cannot be computed holds the largest double (missing).
struct VariableStatistics {
    double Count; // accepted values n
    double Sum;
    double SumOfSquares;
    double Minimum;
    double Maximum;
    double Mean;
    double GeometricMean;
    double HarmonicMean;
    double MeanAbsoluteDeviation;
    double Variance;
    double StandardDeviation;
    double StandardError;
    double NegativeSum;
    double NegativeCount;
    double PositiveSum;
    double PositiveCount;
    // The accepted values in ascending order (nil when n is 0) and the size
    // of that block in bytes. Stored, the block belongs to the cache.
    double* SortedValues;
    uint32_t SortedValuesBytes;
};

// Stores a copy of the record under the key; on true the cache owns the
// record's block of sorted values. False, and the caller still owns the
// block, when memory runs out, when no worksheet gives a change count, or
// when the key's value can change without a change of the data (it names
// the evaluating cell through a relative reference, ROW or COLUMN, uses X,
// a model parameter, a workspace variable, a user function or a script
// block, or calls a random function, NOW, TODAY, SYS/INFO or
// @SYSTEMMETRICS); such keys are never found either.
bool CacheColumnStatistics(const uint8_t* key, int32_t keyCount, double keyNumber,
                           const VariableStatistics& record);
// True and a copy of the stored record when an entry has the same key
// bytes and an equal key number (a NaN never matches) and the data have not
// changed since it was stored. The record's block stays the cache's, valid
// until the next clear.
bool FindCachedColumnStatistics(const uint8_t* key, int32_t keyCount, double keyNumber,
                                VariableStatistics& record);
// Drops every entry and its block.
void ClearFormulaValueCache();
// The module's start-up step.
void InitFormulaValueCache();

// True when a key's value depends only on the sheet's data.
bool IsCacheableStatisticsKey(const uint8_t* key, int32_t keyCount);
