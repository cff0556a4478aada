// Script runs through the editor road: a counting loop of 10^7 passes, a
// loop of 50 matrix inversions, products and traces of a 200 x 200 matrix,
// and filling a 100 x 100 matrix element by element. Each label gives R's
// time for the same work, measured once on the development machine by
// script_interpreter_timing.R; the aim for the counting loop is within 30
// times R's time.
#include <benchmark/benchmark.h>

#include <string>

#include "app/script/script_interpreter.h"
#include "bench_script.h"

namespace {

void Prepare()
{
    bench_script::StartScriptLanguage();
    bench_script::UseSilentConsole();
}

void RunText(benchmark::State& state, std::u16string_view text, const char* label)
{
    Prepare();
    for (auto _ : state) {
        std::u16string copy(text);
        RunEditorScript(copy.data(), static_cast<int32_t>(copy.size()));
    }
    state.SetLabel(label);
}

void BM_CountingLoop(benchmark::State& state)
{
    RunText(state, u"s=0; for (i=1; i<=10000000; i++) s=s+i;", "R for loop of 1e7: 0.153 s");
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MatrixLoop(benchmark::State& state)
{
    RunText(state,
            u"a = MRND(200, 200); for (k=1; k<=50; k++) { b = INV(a); c = a*b; t = TRACE(c); }",
            "R solve, %*%, sum(diag()) x 50 at 200: 0.431 s");
}
BENCHMARK(BM_MatrixLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FillMatrix(benchmark::State& state)
{
    RunText(state,
            u"m = MRND(100, 100); for (i=1; i<=100; i++) { for (j=1; j<=100; j++) { m[i,j] = i + j; } }",
            "R m[i, j] <- i + j, 100 x 100: 0.005 s");
}
BENCHMARK(BM_FillMatrix)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
