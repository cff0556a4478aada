#include "app/statsupport/real_arrays.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"

namespace {

// Each block holds its highest index in front of element 0.
struct Block {
    int64_t highestIndex;
    double values[1];
};

std::unordered_set<double*>& LiveArrays()
{
    static std::unordered_set<double*> live;
    return live;
}

Block* BlockOf(double* values)
{
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(values) - offsetof(Block, values));
}

bool ValueLess(void* context, uint32_t i, uint32_t j)
{
    const double* a = static_cast<const double*>(context);
    return !(a[j] <= a[i]);
}

void ValueSwap(void* context, uint32_t i, uint32_t j)
{
    double* a = static_cast<double*>(context);
    const double t = a[i];
    a[i] = a[j];
    a[j] = t;
}

struct ArrayPair {
    double* a;
    double* b;
};

bool PairLess(void* context, uint32_t i, uint32_t j)
{
    const double* a = static_cast<const ArrayPair*>(context)->a;
    return !(a[j] <= a[i]);
}

void PairSwap(void* context, uint32_t i, uint32_t j)
{
    const ArrayPair* pair = static_cast<const ArrayPair*>(context);
    const double t = pair->a[i];
    pair->a[i] = pair->a[j];
    pair->a[j] = t;
    const double u = pair->b[i];
    pair->b[i] = pair->b[j];
    pair->b[j] = u;
}

} // namespace

double* NewRealArray(int32_t n)
{
    if (n < 0) return nullptr;
    const size_t count = static_cast<size_t>(n) + 2;
    void* memory = std::malloc(offsetof(Block, values) + count * sizeof(double));
    if (!memory) return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->highestIndex = static_cast<int64_t>(n) + 1;
    try {
        LiveArrays().insert(block->values);
    } catch (const std::bad_alloc&) {
        std::free(memory);
        return nullptr;
    }
    return block->values;
}

bool FreeRealArray(double** array)
{
    if (!array || !*array) return false;
    auto it = LiveArrays().find(*array);
    if (it == LiveArrays().end()) return false;
    LiveArrays().erase(it);
    std::free(BlockOf(*array));
    *array = nullptr;
    return true;
}

bool SortRealArray(double* array, int32_t n)
{
    if (n < 2) return true;
    // The merge sort needs room for a copy; without it the heap sort,
    // which needs none, gives the same order of the values.
    auto* scratch = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
    if (scratch == nullptr) return HeapSortIndexed(static_cast<uint32_t>(n), ValueLess, ValueSwap, array);
    bool withNaN = false;
    for (int32_t i = 1; i <= n && !withNaN; ++i) withNaN = std::isnan(array[i]);
    // NaN has an order of its own (before and after anything): the merge
    // sort keeps it, the radix sort of keys cannot.
    const bool sorted = withNaN ? StableSortPolled(array + 1, scratch, static_cast<uint32_t>(n),
                                                   [](double a, double b) { return !(b <= a); })
                                : RadixSortPolled(array + 1, scratch, static_cast<uint32_t>(n),
                                                  [](double v) { return RealOrderKey(v); });
    std::free(scratch);
    return sorted;
}

bool SortRealArrayPair(double* a, double* b, int32_t n)
{
    if (n < 2) return true;
    // One array named twice would be exchanged back at every swap.
    if (a == b) return SortRealArray(a, n);
    ArrayPair pair{a, b};
    return HeapSortIndexed(static_cast<uint32_t>(n), PairLess, PairSwap, &pair);
}

int32_t RealArrayHighestIndex(const double* array)
{
    auto it = LiveArrays().find(const_cast<double*>(array));
    if (it == LiveArrays().end()) return -1;
    return static_cast<int32_t>(BlockOf(*it)->highestIndex);
}
