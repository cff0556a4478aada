// User-defined functions: 10^5 calls of sq in a script loop, and 10^4 cells
// =sq(A1) recalculated. Each label gives R's time for the same work,
// measured once on the development machine by script_functions_timing.R.
#include <benchmark/benchmark.h>

#include <string>

#include "app/script/script_interpreter.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "bench_script.h"

namespace {

void Prepare()
{
    bench_script::StartScriptLanguage();
    bench_script::UseSilentConsole();
}

void DefineSquare()
{
    std::u16string line(u"function sq(a) { return a*a; }");
    RunConsoleLine(WideView(std::u16string_view(line)));
}

void BM_CallsInALoop(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        std::u16string text(u"function sq(a) { return a*a; } s=0; for (i=1; i<=100000; i++) s=s+sq(i);");
        RunEditorScript(text.data(), static_cast<int32_t>(text.size()));
    }
    state.SetLabel("R 1e5 calls of sq in a for loop: 0.424 s");
}
BENCHMARK(BM_CallsInALoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CellsCallingAFunction(benchmark::State& state)
{
    Prepare();
    DefineSquare();
    for (int32_t row = 1; row <= 10000; ++row) {
        NameString text;
        CopyString(text, WideView(std::u16string_view(std::u16string(row % 2 ? u"3" : u"4"))));
        SetCellText(0, row, text);
        CopyString(text, WideView(u"=sq(A1)"));
        SetCellText(1, row, text);
    }
    for (auto _ : state) {
        // Every cached result goes stale, so each cell runs its call again.
        BumpChangeCounter();
        RecalculateSpreadsheet();
    }
    state.SetLabel("R 1e4 element calls of sq: 0.037 s");
}
BENCHMARK(BM_CellsCallingAFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
