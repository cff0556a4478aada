// What the worksheet benchmarks share: an empty worksheet store lent to the
// formula language as the program's wiring lends it, with the number format
// the formulas are written in, and the per-item figure.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/empty_sheet.h"

// Nanoseconds per item over the whole run.
inline benchmark::Counter NanosecondsPerItem(int64_t items)
{
    return benchmark::Counter(static_cast<double>(items) * 1e-9,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
