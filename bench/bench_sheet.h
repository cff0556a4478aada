// What the worksheet benchmarks share: an empty worksheet store with the
// number format the formulas are written in, and the per-item figure.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/worksheet/worksheet_store.h"

inline void StartEmptySheet()
{
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    InitWorksheetStore();
    InitLongOperationModule();
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ThousandsSeparator = u',';
    NumberFormat.ListSeparator = u',';
}

// Nanoseconds per item over the whole run.
inline benchmark::Counter NanosecondsPerItem(int64_t items)
{
    return benchmark::Counter(static_cast<double>(items) * 1e-9,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
