// A filter over 10^6 rows as the procedures read through one: the values of
// A where (A>0) AND (B<5) holds, A and B normal (mean 3, sd 4), through
// ReadVariableByGroups into a work vector. Reported: milliseconds per read.
// bench/statsupport_filter_timing.R times R's logical indexing
// x <- a[a > 0 & b < 5] on the same kind of values.
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kRows = 1000000;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    InitWorkVectorsModule();
    AllocateWorkVectors();
    InitCategoryTableModule();
    WCHAR a[] = u"A", b[] = u"B";
    SetCellText(0, 0, WideSpan(a));
    SetCellText(1, 0, WideSpan(b));
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(3, 4);
    for (int32_t r = 1; r <= kRows; ++r) {
        SetCellNumber(0, r, normal(random), -1);
        SetCellNumber(1, r, normal(random), -1);
    }
    filled = true;
}

void FilterRows(benchmark::State& state)
{
    FillSheet();
    int32_t count = 0, first = 0, pass = 0;
    for (auto _ : state) {
        if (!ReadVariableByGroups(WideView(u"A"), WideView(u"(A>0) AND (B<5)"), WideView(u""), -1, 1, count,
                                  first, pass, true)) {
            state.SkipWithError("the read stopped");
            return;
        }
    }
    state.counters["rows_kept"] = count;
}
BENCHMARK(FilterRows)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
