#include "app/statsupport/work_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/mman.h>

#include "app/base/long_operation.h"
#include "app/base/memory_fill.h"
#include "app/base/module_exit.h"
#include "app/base/sorting.h"

int32_t* WorkRowNumbers = nullptr;
int32_t* SavedRowNumbers = nullptr;
uint8_t* WorkGroupBytes = nullptr;
uint8_t* WorkIncludedFlags = nullptr;
WorkPair* WorkPairs = nullptr;

namespace {

// Each array holds its highest index in front of element 0, in a header of
// 16 bytes so that the elements of every array stay 16-byte aligned.
struct ArrayHeader {
    int64_t highestIndex;
    int64_t spare;
};
static_assert(sizeof(ArrayHeader) == 16);
static_assert(sizeof(WorkPair) == 16);

double* gVectors[kWorkVectorCount + 1] = {};
int32_t gFailAt = 0;
int32_t gHeld = 0;
uint64_t gSortsByTheHeap = 0;

// The block is taken from the heap and not touched: the allocator maps
// blocks this large fresh from the system, so their pages cost nothing
// until a procedure writes them.
template <typename T>
T* TakeArray(int32_t highestIndex, int32_t& ordinal)
{
    ++ordinal;
    if (gFailAt != 0 && ordinal == gFailAt) return nullptr;
    const size_t bytes = sizeof(ArrayHeader) + (static_cast<size_t>(highestIndex) + 1) * sizeof(T);
    auto* header = static_cast<ArrayHeader*>(std::malloc(bytes));
    if (header == nullptr) return nullptr;
    header->highestIndex = highestIndex;
    ++gHeld;
    return reinterpret_cast<T*>(header + 1);
}

template <typename T>
void GiveBack(T*& array)
{
    if (array == nullptr) return;
    std::free(reinterpret_cast<ArrayHeader*>(array) - 1);
    array = nullptr;
    --gHeld;
}

bool ValidVector(int32_t v) { return v >= 1 && v <= kWorkVectorCount; }

// What one sort orders by and carries: the key vectors (the second may be
// none) and up to six carried vectors with the row numbers and the group
// bytes. Sorts are never nested, so one record serves them all.
struct SortPlan {
    double* key1;
    double* key2;
    double* carried[6];
    int32_t carriedCount;
    int32_t* rows;
    uint8_t* groups;
};

bool LessByOne(void* context, uint32_t i, uint32_t j)
{
    const double* k = static_cast<const SortPlan*>(context)->key1;
    return !(k[j] <= k[i]);
}

bool LessByTwo(void* context, uint32_t i, uint32_t j)
{
    const SortPlan* plan = static_cast<const SortPlan*>(context);
    const double* k = plan->key1;
    if (k[i] == k[j]) k = plan->key2;
    return !(k[j] <= k[i]);
}

template <typename T>
inline void Exchange(T* a, uint32_t i, uint32_t j)
{
    const T t = a[i];
    a[i] = a[j];
    a[j] = t;
}

void SwapPlanned(void* context, uint32_t i, uint32_t j)
{
    const SortPlan* plan = static_cast<const SortPlan*>(context);
    Exchange(plan->key1, i, j);
    for (int32_t c = 0; c < plan->carriedCount; ++c) Exchange(plan->carried[c], i, j);
    if (plan->rows != nullptr) Exchange(plan->rows, i, j);
    if (plan->groups != nullptr) Exchange(plan->groups, i, j);
}

void SwapValuesOnly(void* context, uint32_t i, uint32_t j)
{
    Exchange(static_cast<const SortPlan*>(context)->key1, i, j);
}

// A quicker sort polls before it starts as often as the heap sort polls
// while it exchanges (about n log2 n times), so that Stop reaches a sort as
// soon as it did; past two million steps (a sort of some 100,000 values)
// the quicker sort is over before the heap's polls would have come, and
// the steps stop there. True when Stop was asked, nothing changed then.
bool PollAsTheHeapSort(int32_t n)
{
    constexpr uint64_t kMostSteps = 2000000;
    uint64_t steps = 0;
    for (uint64_t m = static_cast<uint64_t>(n); m > 1 && steps < kMostSteps; m >>= 1)
        steps += static_cast<uint64_t>(n);
    return PollThrottleSteps(steps < kMostSteps ? steps : kMostSteps);
}

// Items in ascending order of their double keys (none NaN) by a radix sort
// of the keys' bits, mapped so that the unsigned order of the mapped bits
// is the order of the values (-0 just before +0), eleven bits a pass from
// the lowest, a pass left out where every key has the same digit. Keys
// that are all different, or equal only in the same bits, have one such
// order, so any sort leaves the same items. Below a few thousand items, or
// when the scratch cannot be had, std::sort does it.
constexpr int32_t kRadixBits = 11;
constexpr int32_t kRadixPasses = (64 + kRadixBits - 1) / kRadixBits;
constexpr uint32_t kRadixBuckets = 1u << kRadixBits;
constexpr size_t kRadixLeast = 4096;

inline uint64_t OrderedBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// The scratch of the radix sorts: two areas of 16-byte items, at least
// one per worksheet row, taken at the first sort that needs them and kept
// (grown for a longer series) until the work vectors are given back, so
// that a run of sorts maps its pages once. The passes scatter over the
// whole area; large pages, where the system gives them, keep those stores
// from missing the address cache.
constexpr size_t kScratchItemBytes = 16;
constexpr size_t kScratchAlignment = size_t{1} << 21;
void* gScratch[2] = {};
size_t gScratchItems = 0;

void GiveBackScratch()
{
    for (void*& area : gScratch) {
        std::free(area);
        area = nullptr;
    }
    gScratchItems = 0;
}

bool TakeScratch(size_t n)
{
    if (n <= gScratchItems) return true;
    GiveBackScratch();
    const size_t items = std::max(n, static_cast<size_t>(kWorkRows) + 1);
    const size_t bytes = (items * kScratchItemBytes + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
    for (void*& area : gScratch) {
        area = std::aligned_alloc(kScratchAlignment, bytes);
        if (area == nullptr) {
            GiveBackScratch();
            return false;
        }
#if defined(MADV_HUGEPAGE)
        madvise(area, bytes, MADV_HUGEPAGE);
#endif
    }
    gScratchItems = items;
    return true;
}

// The counts of one pass's digits turned into the places where each
// digit's items start; false, the counts kept, where every one of the n
// items has the digit of the bits firstBits (the pass is left out).
bool StartingPlaces(uint32_t* count, uint64_t firstBits, size_t n)
{
    if (count[firstBits & (kRadixBuckets - 1)] == n) return false;
    uint32_t sum = 0;
    for (uint32_t b = 0; b < kRadixBuckets; ++b) {
        const uint32_t c = count[b];
        count[b] = sum;
        sum += c;
    }
    return true;
}

// The radix passes from digit firstPass up over n items whose keys
// (mapped bits) are counted in counts (kRadixPasses tables, those below
// firstPass unused): the first pass that is not left out reads item i
// through load(i), the others the scratch; the items, in the order of
// their bits from firstPass's up, end in one of the two scratch areas,
// which is answered.
template <typename Item, typename KeyOf, typename Load>
Item* RadixPasses(size_t n, uint32_t* counts, uint64_t firstBits, KeyOf keyOf, Load load, int32_t firstPass = 0)
{
    Item* from = nullptr;
    Item* to = static_cast<Item*>(gScratch[0]);
    for (int32_t p = firstPass; p < kRadixPasses; ++p) {
        uint32_t* count = counts + static_cast<size_t>(p) * kRadixBuckets;
        const int32_t shift = p * kRadixBits;
        if (!StartingPlaces(count, firstBits >> shift, n)) continue;
        if (from == nullptr) {
            for (size_t i = 0; i < n; ++i) {
                const Item item = load(i);
                to[count[(OrderedBits(keyOf(item)) >> shift) & (kRadixBuckets - 1)]++] = item;
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                to[count[(OrderedBits(keyOf(from[i])) >> shift) & (kRadixBuckets - 1)]++] = from[i];
        }
        from = to;
        to = to == gScratch[0] ? static_cast<Item*>(gScratch[1]) : static_cast<Item*>(gScratch[0]);
    }
    if (from == nullptr) {
        for (size_t i = 0; i < n; ++i) to[i] = load(i);
        from = to;
    }
    return from;
}

// The counts of the digits of every pass from firstPass up over the n keys
// key(i) (the tables below firstPass stay 0); the bits of the first key
// through firstBits.
template <int32_t firstPass = 0, typename KeyAt>
uint32_t* CountDigits(size_t n, KeyAt key, uint64_t& firstBits)
{
    auto* counts =
        static_cast<uint32_t*>(std::calloc(static_cast<size_t>(kRadixPasses) * kRadixBuckets, sizeof(uint32_t)));
    if (counts == nullptr) return nullptr;
    firstBits = OrderedBits(key(0));
    for (size_t i = 0; i < n; ++i) {
        const uint64_t bits = OrderedBits(key(i));
#pragma GCC unroll 8
        for (int32_t p = firstPass; p < kRadixPasses; ++p)
            ++counts[p * kRadixBuckets + ((bits >> (p * kRadixBits)) & (kRadixBuckets - 1))];
    }
    return counts;
}

// Sorting by the high digits first: the passes over the three highest
// digits put the items in the order of their top 31 bits, where keys of
// real data seldom agree; the items whose top bits agree then lie in runs,
// each put in order by the low bits on its own (short runs by insertion,
// long ones by the passes over the three low digits). Three passes over
// the whole area are left out where the runs are short.
constexpr int32_t kHighFirstPass = 3;
constexpr int32_t kLowBits = kHighFirstPass * kRadixBits;
constexpr size_t kShortRun = 32;

// Items[0..n) in the order of their whole mapped bits, spare[0..n) the
// room for the passes (left as it falls).
template <typename Item, typename KeyOf>
void SortRunByLowBits(Item* items, Item* spare, size_t n, KeyOf keyOf)
{
    const auto bitsOf = [&keyOf](const Item& item) { return OrderedBits(keyOf(item)); };
    if (n <= kShortRun) {
        for (size_t i = 1; i < n; ++i) {
            const Item item = items[i];
            const uint64_t bits = bitsOf(item);
            size_t j = i;
            for (; j > 0 && bitsOf(items[j - 1]) > bits; --j) items[j] = items[j - 1];
            items[j] = item;
        }
        return;
    }
    if (n < kRadixLeast) {
        std::sort(items, items + n, [&bitsOf](const Item& a, const Item& b) { return bitsOf(a) < bitsOf(b); });
        return;
    }
    uint32_t counts[kHighFirstPass][kRadixBuckets] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint64_t bits = bitsOf(items[i]);
        for (int32_t p = 0; p < kHighFirstPass; ++p) ++counts[p][(bits >> (p * kRadixBits)) & (kRadixBuckets - 1)];
    }
    Item* from = items;
    Item* to = spare;
    const uint64_t firstBits = bitsOf(items[0]);
    for (int32_t p = 0; p < kHighFirstPass; ++p) {
        uint32_t* count = counts[p];
        const int32_t shift = p * kRadixBits;
        if (!StartingPlaces(count, firstBits >> shift, n)) continue;
        for (size_t i = 0; i < n; ++i) to[count[(bitsOf(from[i]) >> shift) & (kRadixBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);
}

// The n items, in the order of their top bits, put in the order of their
// whole bits run by run; spare has room for n items.
template <typename Item, typename KeyOf>
void SortRunsByLowBits(Item* items, Item* spare, size_t n, KeyOf keyOf)
{
    size_t start = 0;
    uint64_t high = n > 0 ? OrderedBits(keyOf(items[0])) >> kLowBits : 0;
    for (size_t i = 1; i <= n; ++i) {
        const uint64_t next = i < n ? OrderedBits(keyOf(items[i])) >> kLowBits : ~uint64_t{0};
        if (next == high) continue;
        if (i - start > 1) SortRunByLowBits(items + start, spare + start, i - start, keyOf);
        start = i;
        high = next;
    }
}

template <typename Item, typename KeyOf>
void SortByKeyBits(Item* items, size_t n, KeyOf keyOf)
{
    static_assert(sizeof(Item) <= kScratchItemBytes);
    uint64_t firstBits = 0;
    uint32_t* counts = n >= kRadixLeast && TakeScratch(n)
                           ? CountDigits(n, [&](size_t i) { return keyOf(items[i]); }, firstBits)
                           : nullptr;
    if (counts == nullptr) {
        std::sort(items, items + n, [&keyOf](const Item& a, const Item& b) { return keyOf(a) < keyOf(b); });
        return;
    }
    const Item* sorted = RadixPasses<Item>(n, counts, firstBits, keyOf, [items](size_t i) { return items[i]; });
    std::copy(sorted, sorted + n, items);
    std::free(counts);
}

// Values alone, none NaN and none -0: values that compare equal are then
// the same bits, so every sort leaves the same vector.
bool SortablePlainValues(const double* key, int32_t n)
{
    for (int32_t i = 1; i <= n; ++i)
        if (key[i] != key[i] || (key[i] == 0.0 && std::signbit(key[i]))) return false;
    return true;
}

bool SortPlainValues(double* key, int32_t n)
{
    SortByKeyBits(key + 1, static_cast<size_t>(n), [](double value) { return value; });
    return true;
}

// A first look, before the polls and the quicker sort: no NaN, and no two
// alike among a thousand keys spread over the vector (the sort checks them
// all), so that values with ties go straight to the heap sort.
bool DistinctKeys(const double* key, int32_t n)
{
    for (int32_t i = 1; i <= n; ++i)
        if (key[i] != key[i]) return false;
    constexpr int32_t kSample = 1024;
    double sample[kSample];
    const int32_t m = n < kSample ? n : kSample;
    for (int32_t k = 0; k < m; ++k)
        sample[k] = key[1 + static_cast<int32_t>((static_cast<int64_t>(k) * n) / m)];
    std::sort(sample, sample + m);
    for (int32_t k = 1; k < m; ++k)
        if (!(sample[k - 1] < sample[k])) return false;
    return true;
}

// A key of values all different: every sort leaves the same order, the
// carried vectors included; false, nothing changed, otherwise.
bool SortDistinctPlan(const SortPlan& plan, int32_t n)
{
    const double* key = plan.key1;
    for (int32_t i = 1; i <= n; ++i)
        if (key[i] != key[i]) return false;
    struct Item {
        double key;
        uint32_t from;
    };
    Item* items = static_cast<Item*>(std::malloc(static_cast<size_t>(n) * sizeof(Item)));
    if (items == nullptr) return false;
    for (int32_t i = 1; i <= n; ++i) items[i - 1] = {key[i], static_cast<uint32_t>(i)};
    SortByKeyBits(items, static_cast<size_t>(n), [](const Item& item) { return item.key; });
    bool distinct = true;
    for (int32_t i = 1; i < n && distinct; ++i) distinct = items[i - 1].key < items[i].key;
    void* scratch = distinct ? std::malloc(static_cast<size_t>(n) * sizeof(double)) : nullptr;
    if (scratch == nullptr) {
        std::free(items);
        return false;
    }
    auto permute = [&](auto* array) {
        using T = std::remove_pointer_t<decltype(array)>;
        T* to = static_cast<T*>(scratch);
        for (int32_t i = 0; i < n; ++i) to[i] = array[items[i].from];
        std::copy(to, to + n, array + 1);
    };
    permute(plan.key1);
    for (int32_t c = 0; c < plan.carriedCount; ++c) permute(plan.carried[c]);
    if (plan.rows != nullptr) permute(plan.rows);
    if (plan.groups != nullptr) permute(plan.groups);
    std::free(scratch);
    std::free(items);
    return true;
}

bool RunSort(SortPlan& plan, int32_t n, bool byTwo, SortItemSwap swap = SwapPlanned)
{
    // The quicker sorts where they cannot leave another order than the
    // heap's, with a poll before and after.
    if (!byTwo && (swap == SwapValuesOnly ? SortablePlainValues(plan.key1, n) : DistinctKeys(plan.key1, n))) {
        if (PollAsTheHeapSort(n)) return false;
        if (swap == SwapValuesOnly ? SortPlainValues(plan.key1, n) : SortDistinctPlan(plan, n)) return true;
    }
    return HeapSortIndexed(static_cast<uint32_t>(n), byTwo ? LessByTwo : LessByOne, swap, &plan);
}

SortPlan Plan(int32_t key1, int32_t key2 = 0)
{
    SortPlan plan{};
    plan.key1 = gVectors[key1];
    plan.key2 = key2 != 0 ? gVectors[key2] : nullptr;
    return plan;
}

// A vector named twice is exchanged once: a second exchange would undo
// the first.
void Carry(SortPlan& plan, int32_t v)
{
    double* vector = gVectors[v];
    if (vector == plan.key1) return;
    for (int32_t c = 0; c < plan.carriedCount; ++c) {
        if (plan.carried[c] == vector) return;
    }
    plan.carried[plan.carriedCount++] = vector;
}

void FreeAtExit() { FreeWorkVectors(); }

} // namespace

double GetWorkValue(int32_t vector, int32_t index)
{
    return ValidVector(vector) ? gVectors[vector][index] : 0.0;
}

void SetWorkValue(int32_t vector, int32_t index, double x)
{
    if (ValidVector(vector)) gVectors[vector][index] = x;
}

double* GetWorkValueAddress(int32_t vector, int32_t index) { return gVectors[vector] + index; }
double* GetWorkVector(int32_t vector) { return gVectors[vector]; }
void SetWorkPair(int32_t index, const WorkPair& record) { WorkPairs[index] = record; }
WorkPair GetWorkPair(int32_t index) { return WorkPairs[index]; }

void CopyWorkVector(int32_t source, int32_t target, int32_t n)
{
    if (n < 0) return;
    CopyWorkVectorRange(source, target, 0, 0, n + 1);
}

void CopyWorkVectorRange(int32_t source, int32_t target, int32_t sourceStart, int32_t targetStart,
                         int32_t count)
{
    if (!ValidVector(source) || !ValidVector(target) || count <= 0) return;
    MoveBytes(gVectors[source] + sourceStart, gVectors[target] + targetStart,
              static_cast<uint32_t>(count) * sizeof(double));
}

void CopyWorkVectorOut(int32_t vector, double* destination, int32_t n)
{
    if (!ValidVector(vector) || n < 0 || destination == nullptr) return;
    MoveBytes(gVectors[vector], destination, static_cast<uint32_t>(n + 1) * sizeof(double));
}

void SaveRowNumbers(int32_t n)
{
    if (n < 0) return;
    MoveBytes(WorkRowNumbers, SavedRowNumbers, static_cast<uint32_t>(n + 1) * sizeof(int32_t));
}

void RestoreRowNumbers(int32_t n)
{
    if (n < 0) return;
    MoveBytes(SavedRowNumbers, WorkRowNumbers, static_cast<uint32_t>(n + 1) * sizeof(int32_t));
}

namespace {

// One value with the row and the group that go with it, side by side, so
// that an exchange of the heap moves one record instead of three arrays.
struct SortedValue {
    double key;
    int32_t row;
    uint8_t group;
};
static_assert(sizeof(SortedValue) <= kScratchItemBytes);

// Values that are all different (no NaN, no two equal, not 0 beside -0)
// have one ascending order, whatever sort makes it: a quicker sort than the
// heap then gives exactly the heap's result, companions included. The
// keys hold no NaN (DistinctKeys has looked). False, with the vectors
// untouched, when two values compare equal. Groups may be none.
bool SortDistinctValues(double* key, int32_t* rows, uint8_t* groups, int32_t n)
{
    const size_t count = static_cast<size_t>(n);
    if (count < kRadixLeast || !TakeScratch(count)) {
        SortedValue* packed = static_cast<SortedValue*>(std::malloc(count * sizeof(SortedValue)));
        if (packed == nullptr) return false;
        for (int32_t i = 1; i <= n; ++i) packed[i - 1] = {key[i], rows[i], groups ? groups[i] : uint8_t{0}};
        std::sort(packed, packed + n, [](const SortedValue& a, const SortedValue& b) { return a.key < b.key; });
        bool distinct = true;
        for (int32_t i = 1; i < n && distinct; ++i) distinct = packed[i - 1].key < packed[i].key;
        for (int32_t i = 1; distinct && i <= n; ++i) {
            key[i] = packed[i - 1].key;
            rows[i] = packed[i - 1].row;
            if (groups) groups[i] = packed[i - 1].group;
        }
        std::free(packed);
        return distinct;
    }
    uint64_t firstBits = 0;
    uint32_t* counts = CountDigits<kHighFirstPass>(count, [key](size_t i) { return key[i + 1]; }, firstBits);
    if (counts == nullptr) return false;
    const auto keyOf = [](const SortedValue& value) { return value.key; };
    SortedValue* sorted =
        groups ? RadixPasses<SortedValue>(
                     count, counts, firstBits, keyOf,
                     [key, rows, groups](size_t i) { return SortedValue{key[i + 1], rows[i + 1], groups[i + 1]}; },
                     kHighFirstPass)
               : RadixPasses<SortedValue>(
                     count, counts, firstBits, keyOf,
                     [key, rows](size_t i) { return SortedValue{key[i + 1], rows[i + 1], 0}; }, kHighFirstPass);
    std::free(counts);
    SortRunsByLowBits(sorted, static_cast<SortedValue*>(sorted == gScratch[0] ? gScratch[1] : gScratch[0]), count,
                      keyOf);
    for (int32_t i = 1; i < n; ++i)
        if (!(sorted[i - 1].key < sorted[i].key)) return false;
    for (int32_t i = 1; i <= n; ++i) {
        key[i] = sorted[i - 1].key;
        rows[i] = sorted[i - 1].row;
    }
    if (groups)
        for (int32_t i = 1; i <= n; ++i) groups[i] = sorted[i - 1].group;
    return true;
}

// Vector v's values with the rows and the groups (may be none) carried:
// the distinct values by the quicker sort, otherwise the heap's exchanges
// over the values packed with their companions (the exchanges are the
// same, so the order is, ties included).
bool SortWithRows(int32_t v, int32_t* rows, uint8_t* groups, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(v)) return false;
    double* key = gVectors[v];
    if (DistinctKeys(key, n)) {
        if (PollAsTheHeapSort(n)) return false;
        if (SortDistinctValues(key, rows, groups, n)) return true;
    }
    ++gSortsByTheHeap;
    SortedValue* packed = static_cast<SortedValue*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(SortedValue)));
    if (packed == nullptr) {
        return HeapSortIndexedWith(
            static_cast<uint32_t>(n), [key](uint32_t i, uint32_t j) { return !(key[j] <= key[i]); },
            [key, rows, groups](uint32_t i, uint32_t j) {
                Exchange(key, i, j);
                Exchange(rows, i, j);
                if (groups) Exchange(groups, i, j);
            });
    }
    for (int32_t i = 1; i <= n; ++i) packed[i] = {key[i], rows[i], groups ? groups[i] : uint8_t{0}};
    const bool done = HeapSortIndexedWith(
        static_cast<uint32_t>(n), [packed](uint32_t i, uint32_t j) { return !(packed[j].key <= packed[i].key); },
        [packed](uint32_t i, uint32_t j) { std::swap(packed[i], packed[j]); });
    // A sort stopped half way leaves the vectors as far as it got.
    for (int32_t i = 1; i <= n; ++i) {
        key[i] = packed[i].key;
        rows[i] = packed[i].row;
        if (groups) groups[i] = packed[i].group;
    }
    std::free(packed);
    return done;
}

} // namespace

bool SortWorkVector(int32_t v, int32_t n) { return SortWithRows(v, WorkRowNumbers, WorkGroupBytes, n); }

bool SortWorkVectorWithRows(int32_t v, int32_t* rows, int32_t n) { return SortWithRows(v, rows, nullptr, n); }

bool SortWorkVectorValuesOnly(int32_t v, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(v)) return false;
    SortPlan plan = Plan(v);
    return RunSort(plan, n, false, SwapValuesOnly);
}

bool SortWorkVectorPair(int32_t a, int32_t b, int32_t n, bool withGroups)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b)) return false;
    SortPlan plan = Plan(a);
    Carry(plan, b);
    plan.rows = WorkRowNumbers;
    if (withGroups) plan.groups = WorkGroupBytes;
    return RunSort(plan, n, false);
}

bool SortWorkVectorPairValuesOnly(int32_t a, int32_t b, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b)) return false;
    SortPlan plan = Plan(a);
    Carry(plan, b);
    return RunSort(plan, n, false);
}

bool SortWorkVectorPairByBoth(int32_t a, int32_t b, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b)) return false;
    SortPlan plan = Plan(a, b);
    Carry(plan, b);
    return RunSort(plan, n, true);
}

bool SortWorkVectorTriple(int32_t a, int32_t b, int32_t c, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b) || !ValidVector(c)) return false;
    SortPlan plan = Plan(a);
    Carry(plan, b);
    Carry(plan, c);
    plan.rows = WorkRowNumbers;
    plan.groups = WorkGroupBytes;
    return RunSort(plan, n, false);
}

bool SortWorkVectorTripleByTwo(int32_t a, int32_t b, int32_t c, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b) || !ValidVector(c)) return false;
    SortPlan plan = Plan(a, b);
    Carry(plan, b);
    Carry(plan, c);
    plan.rows = WorkRowNumbers;
    plan.groups = WorkGroupBytes;
    return RunSort(plan, n, true);
}

bool SortWorkVectorTripleByTwoValuesOnly(int32_t a, int32_t b, int32_t c, int32_t n)
{
    if (n < 2) return true;
    if (!ValidVector(a) || !ValidVector(b) || !ValidVector(c)) return false;
    SortPlan plan = Plan(a, b);
    Carry(plan, b);
    Carry(plan, c);
    return RunSort(plan, n, true);
}

bool SortWorkVectorsByLast(int32_t n)
{
    if (n < 2) return true;
    SortPlan plan = Plan(29);
    for (int32_t v = 1; v <= 6; ++v) Carry(plan, v);
    plan.rows = WorkRowNumbers;
    return RunSort(plan, n, false);
}

bool AllocateWorkVectors()
{
    int32_t ordinal = 0;
    if (!WorkRowNumbers) WorkRowNumbers = TakeArray<int32_t>(kWorkCompanionHighestIndex, ordinal);
    if (!WorkRowNumbers) return false;
    if (!SavedRowNumbers) SavedRowNumbers = TakeArray<int32_t>(kWorkCompanionHighestIndex, ordinal);
    if (!SavedRowNumbers) return false;
    if (!WorkGroupBytes) WorkGroupBytes = TakeArray<uint8_t>(kWorkCompanionHighestIndex, ordinal);
    if (!WorkGroupBytes) return false;
    if (!WorkPairs) WorkPairs = TakeArray<WorkPair>(kWorkCompanionHighestIndex, ordinal);
    if (!WorkPairs) return false;
    if (!WorkIncludedFlags) WorkIncludedFlags = TakeArray<uint8_t>(kWorkCompanionHighestIndex, ordinal);
    if (!WorkIncludedFlags) return false;
    for (int32_t v = 1; v <= kWorkVectorCount; ++v) {
        if (!gVectors[v]) gVectors[v] = TakeArray<double>(kWorkVectorHighestIndex, ordinal);
        if (!gVectors[v]) return false;
    }
    return true;
}

double* DetachWorkVector(int32_t v, int32_t n)
{
    if (!ValidVector(v) || n < 0 || n > kWorkVectorHighestIndex - 1 || gVectors[v] == nullptr) return nullptr;
    int32_t ordinal = kWorkArrayCount;
    double* fresh = TakeArray<double>(kWorkVectorHighestIndex, ordinal);
    if (fresh == nullptr) return nullptr;
    ArrayHeader* header = reinterpret_cast<ArrayHeader*>(gVectors[v]) - 1;
    gVectors[v] = fresh;
    --gHeld;
    // A shorter block stays where it is: only the pages past it go back.
    const size_t kept = sizeof(ArrayHeader) + (static_cast<size_t>(n) + 2) * sizeof(double);
    if (auto* shorter = static_cast<ArrayHeader*>(std::realloc(header, kept))) header = shorter;
    header->highestIndex = static_cast<int64_t>(n) + 1;
    return reinterpret_cast<double*>(header + 1);
}

void FreeWorkVectorArray(double*& array)
{
    if (array == nullptr) return;
    std::free(reinterpret_cast<ArrayHeader*>(array) - 1);
    array = nullptr;
}

void FreeWorkVectors()
{
    GiveBackScratch();
    for (int32_t v = 1; v <= kWorkVectorCount; ++v) GiveBack(gVectors[v]);
    GiveBack(WorkIncludedFlags);
    GiveBack(WorkRowNumbers);
    GiveBack(SavedRowNumbers);
    GiveBack(WorkGroupBytes);
    GiveBack(WorkPairs);
}

bool WorkVectorsAllocated() { return gHeld == kWorkArrayCount; }

void InitWorkVectorsModule()
{
    RegisterModuleExit(FreeAtExit);
    // A second start in one process (the tests) gives back what the first
    // took instead of dropping it.
    FreeWorkVectors();
}

void FailWorkVectorAllocation(int32_t nth) { gFailAt = nth; }
int32_t WorkArraysHeld() { return gHeld; }
uint64_t WorkSortsByTheHeap() { return gSortsByTheHeap; }
