// The list aggregates on the formula machine: STD(A1:C1) filled down
// 1,048,576 cells over a sheet whose cells answer at once, so that the
// figure is the machine's and the aggregate's own. The counter
// allocations_per_cell must stay 0: the work buffer is taken on the first
// call and kept.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/function_library.h"
#include "app/formula/machine_services.h"
#include "app/formula/value_stack.h"

namespace {

std::atomic<int64_t> gAllocations{0};

constexpr int32_t kCells = 1048576;

bool CellValue(int32_t column, int32_t row, double& value)
{
    VmResultKind = kVmNumber;
    value = static_cast<double>((row * 7 + column * 3) % 11);
    return true;
}
uint8_t CellKind(int32_t, int32_t, bool& excluded, double& value, WideSpan)
{
    excluded = false;
    value = 0;
    return kVmNumber;
}
void CellText(int32_t, int32_t, WideSpan text) { text.terminate(0); }
int32_t UsedColumn() { return 3; }
int32_t UsedRow() { return kCells; }

void StdOfThreeCellsFilledDown(benchmark::State& state)
{
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ListSeparator = u',';
    InitFormulaMachineModule();
    RegisterFormulaFunctions();
    SetFormulaMachineSheet({CellKind, CellValue, CellText, UsedColumn, UsedRow});
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (!CompileFormula(0, 3, 1, WideView(u"=STD(A1:C1)"), code, kFormulaCodeCapacity, length)) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    WCHAR text[264];
    bool excluded = false;
    double first = 0;
    // The first call takes the work buffer, and the first poll for Esc sets
    // up the message queue once.
    for (int32_t r = 1; r <= 10000; ++r)
        ExecuteFormulaCode(3, r, code, kFormulaCodeCapacity, length, excluded, first, WideSpan(text, 264));
    double sum = 0;
    int64_t cells = 0, allocations = 0;
    for (auto _ : state) {
        const int64_t before = gAllocations.load();
        for (int32_t r = 1; r <= kCells; ++r) {
            double value = 0;
            ExecuteFormulaCode(3, r, code, kFormulaCodeCapacity, length, excluded, value, WideSpan(text, 264));
            sum += value;
        }
        allocations += gAllocations.load() - before;
        cells += kCells;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(cells);
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
    state.counters["allocations_per_cell"] =
        static_cast<double>(allocations) / static_cast<double>(cells);
    SetFormulaMachineSheet({});
}
BENCHMARK(StdOfThreeCellsFilledDown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Every allocation of the process is counted.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
