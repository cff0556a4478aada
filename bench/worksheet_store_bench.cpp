// The worksheet store: the bytes a million number cells take (goal: under
// 24 bytes a cell, node and slot), writing and reading ten million cells,
// sorting a million rows on a numeric and on a text key, and deleting
// 100,000 rows from a sheet of a million rows by ten columns, without
// formulas and with formulas referring across the deleted rows.
// bench/worksheet_store_timing.sh times the same on LibreOffice Calc and
// the sort with R's order().
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/row_sort.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"

namespace {

void FillRandomNumbers(int32_t columns, int32_t rows, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 1; r <= rows; ++r) SetCellNumber(c, r, uniform(random), -1);
}

void BytesPerMillionNumberCells(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        state.ResumeTiming();
        FillRandomNumbers(1, 1000000, 1);
    }
    state.counters["heap_bytes_per_cell"] = static_cast<double>(CellHeapReservedBytes()) / 1e6;
    state.counters["node_bytes_per_cell"] = static_cast<double>(CellHeapUsedBytes()) / 1e6;
    state.counters["slot_bytes_per_cell"] = static_cast<double>(WorksheetSlotBytes()) / 1e6;
}
BENCHMARK(BytesPerMillionNumberCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void SetTenMillionCells(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        state.ResumeTiming();
        for (int32_t c = 0; c < 10; ++c)
            for (int32_t r = 1; r <= 1000000; ++r) SetCellNumber(c, r, r * 0.5, 1);
    }
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(SetTenMillionCells)->Unit(benchmark::kMillisecond)->Iterations(2);

void GetTenMillionCells(benchmark::State& state)
{
    StartEmptySheet();
    for (int32_t c = 0; c < 10; ++c)
        for (int32_t r = 1; r <= 1000000; ++r) SetCellNumber(c, r, r * 0.5, 1);
    CellRecord record;
    for (auto _ : state) {
        double sum = 0.0;
        for (int32_t c = 0; c < 10; ++c)
            for (int32_t r = 1; r <= 1000000; ++r)
                if (ReadCellRecord(c, r, record, false)) sum += record.cachedValue;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(GetTenMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void SortMillionRowsOnNumbers(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        FillRandomNumbers(2, 1000000, 7);
        state.ResumeTiming();
        SortRows(0, 1, 1000000, 1);
    }
}
BENCHMARK(SortMillionRowsOnNumbers)->Unit(benchmark::kMillisecond)->Iterations(2);

void SortMillionRowsOnTexts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        SetColumnType(0, 1);
        std::mt19937_64 random(11);
        FixedString<32> text;
        for (int32_t r = 1; r <= 1000000; ++r) {
            NameString digits;
            IntegerToText(static_cast<int32_t>(random() % 100000000), digits);
            CopyString(text, WideView(std::u16string_view(u"key")));
            AppendString(text, digits);
            SetCellText(0, r, text);
            SetCellNumber(1, r, r, 0);
        }
        state.ResumeTiming();
        SortRows(0, 1, 1000000, 1);
    }
}
BENCHMARK(SortMillionRowsOnTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

void DeleteHundredThousandRowsOfTenColumns(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        FillRandomNumbers(10, 1000000, 3);
        state.ResumeTiming();
        DeleteRows(1, 100000, false);
    }
}
BENCHMARK(DeleteHundredThousandRowsOfTenColumns)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same sheet with formulas beside the numbers, referring across the
// deleted rows: in column K a thousand (one every thousand rows, =A of a row
// 150,000 further down, wrapping round), or one in every row (=A*2 of its own row). The
// second argument 1 takes the pass over every cell that row operations
// took before the store kept its formula index (now their fallback when
// the index's list cannot be had), for the figures before and after.
void DeleteHundredThousandRowsWithFormulas(benchmark::State& state)
{
    const int32_t every = static_cast<int32_t>(state.range(0));
    FailFormulaCellList(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        FillRandomNumbers(10, 1000000, 3);
        for (int32_t r = every; r <= 1000000; r += every) {
            NameString formula;
            CopyString(formula, WideView(std::u16string_view(u"=A")));
            NameString digits;
            IntegerToText(every > 1 ? (r + 150000) % 1000000 + 1 : r, digits);
            AppendString(formula, digits);
            if (every == 1) AppendString(formula, WideView(std::u16string_view(u"*2")));
            SetCellText(10, r, formula);
        }
        state.ResumeTiming();
        DeleteRows(1, 100000, false);
    }
    FailFormulaCellList(false);
    state.counters["formulas"] = static_cast<double>(FormulaCellCount());
}
BENCHMARK(DeleteHundredThousandRowsWithFormulas)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
