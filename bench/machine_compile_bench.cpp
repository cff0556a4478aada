// The expression compiler on the texts of a fill-down: (A2-B2*2)/3+C2^2>100
// and a text of built-in calls, each with its own row, compiled 100,000
// times; the counter us_per_formula is the figure. At a million rows the
// fill's compile time is this figure in seconds.
// bench/machine_compile_timing.R times R evaluating the same expression
// vectorised over 1,048,575 rows, the work a user would do there instead.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"

namespace {

constexpr int32_t kFormulas = 100000;

void UseDecimalPoint()
{
    NumberFormat.DecimalSymbol = u'.';
    NumberFormat.ThousandsSeparator = u',';
    NumberFormat.ListSeparator = u',';
}

std::vector<std::u16string> FillTexts(const char* pattern)
{
    std::vector<std::u16string> texts;
    texts.reserve(kFormulas);
    char buffer[200];
    for (int32_t r = 2; r < kFormulas + 2; ++r) {
        std::snprintf(buffer, sizeof buffer, pattern, r, r, r);
        texts.emplace_back(buffer, buffer + std::char_traits<char>::length(buffer));
    }
    return texts;
}

void CompileTexts(benchmark::State& state, const char* pattern)
{
    UseDecimalPoint();
    const std::vector<std::u16string> texts = FillTexts(pattern);
    uint8_t code[kFormulaCodeCapacity];
    int64_t compiled = 0;
    uint32_t bytes = 0;
    for (auto _ : state) {
        for (const std::u16string& text : texts) {
            uint16_t length = 0;
            if (!CompileFormula(0, 3, 1, WideView(text.c_str()), code, kFormulaCodeCapacity,
                                length)) {
                state.SkipWithError("a formula does not compile");
                return;
            }
            bytes += length;
        }
        compiled += kFormulas;
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(compiled);
    state.counters["us_per_formula"] = benchmark::Counter(
        static_cast<double>(compiled) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CompileArithmeticFillDown(benchmark::State& state)
{
    CompileTexts(state, "=(A%d-B%d*2)/3+C%d^2>100");
}
BENCHMARK(CompileArithmeticFillDown)->Unit(benchmark::kMillisecond)->Iterations(3);

void CompileCallsFillDown(benchmark::State& state)
{
    CompileTexts(state, "=SQRT(ABS(A%d))+LN(B%d+1)+MAX(A1,C%d,2)");
}
BENCHMARK(CompileCallsFillDown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
