// What the worksheet benchmarks share: an empty worksheet store lent to the
// formula language as the program's wiring lends it, with the number format
// the formulas are written in, and the per-item figure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/empty_sheet.h"

// Nanoseconds per item over the whole run.
inline benchmark::Counter NanosecondsPerItem(int64_t items)
{
    return benchmark::Counter(static_cast<double>(items) * 1e-9,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An empty sheet with the formula machine connected and the named columns
// from column 0 on, each of rows 1..rows filled with uniform numbers from
// 0 to 20 of one generator seeded with seed, column after column.
inline void FillUniformColumns(std::initializer_list<const char16_t*> names, int32_t filled, int32_t rows,
                               uint64_t seed)
{
    StartEmptySheet();
    ConnectFormulaMachine();
    int32_t column = 0;
    for (const char16_t* name : names) {
        WCHAR text[kNameCapacity] = {};
        CopyString(WideSpan(text), WideView(name));
        SetCellText(column++, 0, WideSpan(text));
    }
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0, 20);
    for (int32_t col = 0; col < filled; ++col)
        for (int32_t r = 1; r <= rows; ++r) SetCellNumber(col, r, uniform(random), -1);
}
