// Cost of a memory block taken and given back, against the C library's
// malloc and free: the allocator must add nothing measurable.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "support/memory.h"

static void BM_AllocateDeallocate(benchmark::State& state)
{
    const auto size = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        void* block = nullptr;
        ALLOCATE(&block, size);
        benchmark::DoNotOptimize(block);
        DEALLOCATE(&block, size);
    }
}
BENCHMARK(BM_AllocateDeallocate)->Arg(16)->Arg(4096)->Arg(1 << 20);

static void BM_MallocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = malloc(size);
        benchmark::DoNotOptimize(block);
        free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096)->Arg(1 << 20);
