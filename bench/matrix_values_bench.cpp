// Matrix values: making and freeing 100,000 small values, freed newest
// first (each found at the head of the list) and oldest first (each found
// at the far end, so FreeMatrixValue walks the whole list), and the product
// of two 200 x 200 values.
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_building.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kValues = 100000;

void MakeValues(std::vector<MatrixValue*>& values)
{
    for (MatrixValue*& m : values) m = NewRealMatrixValue(2, 2, 1.0);
}

void BM_FreeNewestFirst(benchmark::State& state)
{
    std::vector<MatrixValue*> values(kValues);
    for (auto _ : state) {
        MakeValues(values);
        for (int k = kValues - 1; k >= 0; --k) FreeMatrixValue(&values[k]);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FreeNewestFirst)->Unit(benchmark::kMillisecond);

void BM_FreeOldestFirst(benchmark::State& state)
{
    std::vector<MatrixValue*> values(kValues);
    for (auto _ : state) {
        MakeValues(values);
        for (int k = 0; k < kValues; ++k) FreeMatrixValue(&values[k]);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FreeOldestFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MultiplyMatrixValues(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MatrixValue* a = NewRandomMatrix(n, n);
    MatrixValue* b = NewRandomMatrix(n, n);
    MatrixValue* product = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(MultiplyMatrixValues(a, b, &product));
    FreeMatrixValue(&product);
    FreeMatrixValue(&b);
    FreeMatrixValue(&a);
}
BENCHMARK(BM_MultiplyMatrixValues)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
