#include "app/statsupport/value_buffer.h"

#include <cfloat>
#include <cstdlib>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kBufferVector = 3;
// The largest own arrays: their byte sizes stay within 32 bits.
constexpr uint64_t kDoubleStoreBound = 536870911;
constexpr uint64_t kSingleStoreBound = 1073741823;
constexpr double kCountBound = 4294967295.0;

uint8_t gKind = kWorkStore;
uint32_t gLimit = kWorkStoreLimit;
// Element 0 of the own arrays; each block holds its count in 8 bytes in
// front of it.
double* gDoubles = nullptr;
float* gSingles = nullptr;
// A put was refused since the store was opened: a sort of the set would
// order only part of it.
bool gRefused = false;
uint32_t gFailAllocationIn = 0;

// The own stores are sorted as plain arrays: an introspective quicksort
// (Musser 1997) with the median of three, insertion sort below 16
// elements and the heap sort where the partitions keep coming out lopsided.
// The heap sort alone, through its item callbacks, takes minutes for the
// 5 x 10^7 averages of 10^4 values: it jumps across the whole array at
// every step. The order is the stores' own (less unless j <= i), every scan
// stays inside its range whatever the values (NaN included), and a cancel
// is taken once per exchange, as the heap sort takes it.
template <typename T>
bool StoreLess(T x, T y) { return !(y <= x); }

template <typename T>
bool InsertionSortRange(T* a, int64_t lo, int64_t hi)
{
    for (int64_t i = lo + 1; i <= hi; ++i) {
        const T x = a[i];
        int64_t j = i;
        while (j > lo && StoreLess(x, a[j - 1])) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
        if (PollThrottleStep()) return false;
    }
    return true;
}

template <typename T>
bool SortStoreRange(T* a, int64_t lo, int64_t hi, int32_t depth, SortItemLess less, SortItemSwap swap)
{
    while (hi - lo > 16) {
        if (depth-- == 0)
            return HeapSortIndexed(static_cast<uint32_t>(hi - lo + 1), less, swap, a + (lo - 1));
        const int64_t mid = lo + (hi - lo) / 2;
        if (StoreLess(a[mid], a[lo])) std::swap(a[mid], a[lo]);
        if (StoreLess(a[hi], a[mid])) {
            std::swap(a[hi], a[mid]);
            if (StoreLess(a[mid], a[lo])) std::swap(a[mid], a[lo]);
        }
        const T pivot = a[mid];
        int64_t i = lo;
        int64_t j = hi;
        for (;;) {
            do ++i;
            while (i < hi && StoreLess(a[i], pivot));
            do --j;
            while (j > lo && StoreLess(pivot, a[j]));
            if (i >= j) break;
            std::swap(a[i], a[j]);
            if (PollThrottleStep()) return false;
        }
        // lo..j and j + 1..hi, both shorter than the range: the shorter
        // is sorted first, the longer in this loop, so the depth of calls
        // stays below log2 of the count.
        if (j - lo < hi - j) {
            if (!SortStoreRange(a, lo, j, depth, less, swap)) return false;
            lo = j + 1;
        } else {
            if (!SortStoreRange(a, j + 1, hi, depth, less, swap)) return false;
            hi = j;
        }
    }
    return InsertionSortRange(a, lo, hi);
}

// Elements 1..n of the store.
template <typename T>
bool SortStore(T* a, uint32_t n, SortItemLess less, SortItemSwap swap)
{
    if (n < 2) return true;
    int32_t depth = 0;
    for (uint32_t k = n; k > 1; k >>= 1) depth += 2;
    return SortStoreRange(a, 1, n, depth, less, swap);
}

template <typename T>
T* TakeArray(uint64_t k)
{
    if (gFailAllocationIn != 0) {
        --gFailAllocationIn;
        return nullptr;
    }
    auto* block = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) + (k + 1) * sizeof(T)));
    if (block == nullptr) return nullptr;
    block[0] = k;
    return reinterpret_cast<T*>(block + 1);
}

template <typename T>
void GiveBack(T*& array)
{
    if (array == nullptr) return;
    std::free(reinterpret_cast<uint64_t*>(array) - 1);
    array = nullptr;
}

double GetWorkStoreValue(uint32_t i) { return i <= gLimit ? GetWorkValue(kBufferVector, static_cast<int32_t>(i)) : DBL_MAX; }
bool PutWorkStoreValue(uint32_t i, double x)
{
    if (i > gLimit) {
        gRefused = true;
        return false;
    }
    SetWorkValue(kBufferVector, static_cast<int32_t>(i), x);
    return true;
}
bool SortWorkStore(uint32_t n)
{
    if (gRefused || n > gLimit) return false;
    return SortWorkVectorValuesOnly(kBufferVector, static_cast<int32_t>(n));
}

double GetDoubleStoreValue(uint32_t i) { return i <= gLimit ? gDoubles[i] : DBL_MAX; }
bool PutDoubleStoreValue(uint32_t i, double x)
{
    if (i > gLimit) {
        gRefused = true;
        return false;
    }
    gDoubles[i] = x;
    return true;
}
bool SortDoubleStore(uint32_t n)
{
    if (gRefused || n > gLimit) return false;
    return SortStore(gDoubles, n, DoubleStoreLess, SwapDoubleStoreValues);
}

double GetSingleStoreValue(uint32_t i) { return i <= gLimit ? static_cast<double>(gSingles[i]) : DBL_MAX; }
bool PutSingleStoreValue(uint32_t i, double x)
{
    if (i > gLimit) {
        gRefused = true;
        return false;
    }
    gSingles[i] = static_cast<float>(x);
    return true;
}
bool SortSingleStore(uint32_t n)
{
    if (gRefused || n > gLimit) return false;
    return SortStore(gSingles, n, SingleStoreLess, SwapSingleStoreValues);
}

void UseWorkStore()
{
    gKind = kWorkStore;
    gLimit = kWorkStoreLimit;
    GetBufferedValue = GetWorkStoreValue;
    PutBufferedValue = PutWorkStoreValue;
    SortBufferedValues = SortWorkStore;
}

void UseDoubleStore(uint32_t k)
{
    gKind = kDoubleStore;
    gLimit = k;
    GetBufferedValue = GetDoubleStoreValue;
    PutBufferedValue = PutDoubleStoreValue;
    SortBufferedValues = SortDoubleStore;
}

void UseSingleStore(uint32_t k)
{
    gKind = kSingleStore;
    gLimit = k;
    GetBufferedValue = GetSingleStoreValue;
    PutBufferedValue = PutSingleStoreValue;
    SortBufferedValues = SortSingleStore;
}

} // namespace

double (*GetBufferedValue)(uint32_t i) = GetWorkStoreValue;
bool (*PutBufferedValue)(uint32_t i, double x) = PutWorkStoreValue;
bool (*SortBufferedValues)(uint32_t n) = SortWorkStore;

bool DoubleStoreLess(void* context, uint32_t i, uint32_t j)
{
    const double* a = static_cast<const double*>(context);
    return !(a[j] <= a[i]);
}

void SwapDoubleStoreValues(void* context, uint32_t i, uint32_t j)
{
    double* a = static_cast<double*>(context);
    const double t = a[i];
    a[i] = a[j];
    a[j] = t;
}

bool SingleStoreLess(void* context, uint32_t i, uint32_t j)
{
    const float* a = static_cast<const float*>(context);
    return !(a[j] <= a[i]);
}

void SwapSingleStoreValues(void* context, uint32_t i, uint32_t j)
{
    float* a = static_cast<float*>(context);
    const float t = a[i];
    a[i] = a[j];
    a[j] = t;
}

bool OpenValueBuffer(int32_t n, bool pairwise)
{
    CloseValueBuffer();
    gRefused = false;
    const double count = pairwise ? (static_cast<double>(n) - 1.0) * n / 2.0 + 1.0 : static_cast<double>(n);
    UseWorkStore();
    if (!(count <= kCountBound)) return false;
    const uint64_t k = static_cast<uint64_t>(count < 0 ? 0.0 : count) + 1;
    if (k < 1048576) return true;
    if (k < kDoubleStoreBound) {
        gDoubles = TakeArray<double>(k);
        if (gDoubles != nullptr) {
            UseDoubleStore(static_cast<uint32_t>(k));
            return true;
        }
    }
    if (k < kSingleStoreBound) {
        gSingles = TakeArray<float>(k);
        if (gSingles != nullptr) {
            UseSingleStore(static_cast<uint32_t>(k));
            return true;
        }
    }
    // Without an own array only work vector 3 is left.
    return static_cast<uint64_t>(count) <= kWorkStoreLimit;
}

uint32_t ValueBufferCapacity() { return gLimit; }
uint8_t ValueBufferKind() { return gKind; }

void CloseValueBuffer()
{
    GiveBack(gDoubles);
    GiveBack(gSingles);
    UseWorkStore();
}

void FailValueBufferAllocation(uint32_t count) { gFailAllocationIn = count; }
