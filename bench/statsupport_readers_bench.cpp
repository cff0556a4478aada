// The statistics support at the sizes procedures meet: ReadVariableByGroups
// over every row of the sheet with a criterion and a grouping variable,
// against the three expressions evaluated alone row by row (the goal: the
// reader within 1.3 times of them); SortWorkVector of 10^6 values with its
// companions (bench/statsupport_readers_timing.R times R's order on the
// same kind of values); the column store of 20 columns by 10^6 rows in
// memory and in files, written once and read in 10 passes; and the
// allocation of the work vectors, which is what it adds to start-up.
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kRows = kLastRow;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    InitWorkVectorsModule();
    AllocateWorkVectors();
    InitCategoryTableModule();
    WCHAR weight[] = u"Weight";
    WCHAR group[] = u"Group";
    SetCellText(0, 0, WideSpan(weight));
    SetCellText(1, 0, WideSpan(group));
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal(70, 12);
    std::uniform_int_distribution<int> groups(1, 5);
    for (int32_t r = 1; r <= kRows; ++r) {
        SetCellNumber(0, r, normal(random), -1);
        SetCellNumber(1, r, groups(random), 0);
    }
    filled = true;
}

const char16_t kCriterion[] = u"Weight>60";

void ReadByGroupsOverTheWholeSheet(benchmark::State& state)
{
    FillSheet();
    int32_t count = 0, first = 0, pass = 0;
    for (auto _ : state) {
        if (!ReadVariableByGroups(WideView(u"Weight"), WideView(kCriterion), WideView(u"Group"), 32, 1, count,
                                  first, pass, true)) {
            state.SkipWithError("the read stopped");
            return;
        }
    }
    state.counters["values"] = count;
    state.counters["ns_per_row"] = NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * kRows);
}

// What the reader costs at least: the three expressions, compiled once,
// evaluated for every row.
void TheThreeExpressionsAlone(benchmark::State& state)
{
    FillSheet();
    uint8_t codes[3][kFormulaCodeCapacity];
    uint16_t lengths[3] = {};
    const char16_t* texts[] = {u"Weight", kCriterion, u"Group"};
    for (int i = 0; i < 3; ++i) {
        CompileFormula(0, -1, -1, WideView(texts[i]), codes[i], kFormulaCodeCapacity, lengths[i]);
    }
    WCHAR text[kNameCapacity];
    double sum = 0;
    for (auto _ : state) {
        for (int32_t row = 1; row <= kRows; ++row) {
            if (!EvaluateCondition(row, lengths[1], codes[1], kFormulaCodeCapacity)) continue;
            double x = 0, g = 0;
            if (!EvaluateNumber(row, lengths[0], codes[0], kFormulaCodeCapacity, x, WideSpan(text))) continue;
            EvaluateNumber(row, lengths[2], codes[2], kFormulaCodeCapacity, g, WideSpan(text));
            sum += x + g;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_row"] = NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * kRows);
}

void SortAMillionValuesWithTheirRowsAndGroups(benchmark::State& state)
{
    if (!WorkVectorsAllocated()) {
        InitWorkVectorsModule();
        AllocateWorkVectors();
    }
    constexpr int32_t n = 1000000;
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> values(n + 1);
    for (double& v : values) v = normal(random);
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t k = 1; k <= n; ++k) {
            SetWorkValue(1, k, values[k]);
            WorkRowNumbers[k] = k;
            WorkGroupBytes[k] = static_cast<uint8_t>(k % 5 + 1);
        }
        state.ResumeTiming();
        if (!SortWorkVector(1, n)) state.SkipWithError("the sort stopped");
    }
    state.counters["ns_per_value"] = NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * n);
}

void ColumnStoreWriteOnceReadTenPasses(benchmark::State& state)
{
    const bool files = state.range(0) != 0;
    constexpr int32_t kColumns = 20;
    constexpr int32_t kCases = 1000000;
    InitColumnStoreModule();
    double sum = 0;
    for (auto _ : state) {
        if (files) FailColumnStoreAllocation(1);
        if (!OpenColumnStore(kColumns, kCases) || ColumnStoreInFiles() != files) {
            state.SkipWithError("the store did not open in the form asked for");
            return;
        }
        for (int32_t i = 0; i < kCases; ++i) {
            for (int32_t c = 1; c <= kColumns; ++c) ColumnStoreWriteNext(c, i + c);
        }
        for (int pass = 0; pass < 10; ++pass) {
            RewindColumnStore();
            for (int32_t i = 0; i < kCases; ++i) {
                for (int32_t c = 1; c <= kColumns; ++c) sum += ColumnStoreReadNext(c);
            }
        }
        if (ColumnStoreFailed()) state.SkipWithError("the store failed");
        CloseColumnStore();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_value"] =
        NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * kColumns * kCases * 11);
}

// The work vectors' share of start-up: taking the 34 arrays (and giving
// them back, which the program does at its end).
void AllocateAndFreeTheWorkVectors(benchmark::State& state)
{
    FreeWorkVectors();
    for (auto _ : state) {
        if (!AllocateWorkVectors()) state.SkipWithError("no memory");
        FreeWorkVectors();
    }
}

} // namespace

BENCHMARK(ReadByGroupsOverTheWholeSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(TheThreeExpressionsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAMillionValuesWithTheirRowsAndGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnStoreWriteOnceReadTenPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AllocateAndFreeTheWorkVectors)->Unit(benchmark::kMicrosecond);
