// The one sort of the program and the cursor kinds.
//
// The sort never touches the data: callers describe their items through two
// callbacks over item numbers 1..n, so the same routine sorts arrays,
// parallel arrays, columns kept in temporary files and index tables. It
// polls the long-operation state and stops on Esc.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "app/base/long_operation.h"
#include "platform/types.h"
#include "lang/base_ids.h"

// True when item i must stand before item j (a strict order).
using SortItemLess = bool (*)(void* context, uint32_t i, uint32_t j);
// Exchanges items i and j; must accept i = j.
using SortItemSwap = void (*)(void* context, uint32_t i, uint32_t j);

// Sorts items 1..n ascending (not stable). False when the user cancelled,
// with the items partly sorted.
bool HeapSortIndexed(uint32_t n, SortItemLess less, SortItemSwap swap, void* context);

// The same sort with the order and the exchange known to the compiler, for
// the sorts of many items whose callbacks would cost more than the work:
// less(i, j) and swap(i, j) over item numbers, exactly the exchanges of
// HeapSortIndexed (the items end in the same order, ties included), the
// same polling after each exchange inside a sift.
template <typename Less, typename Swap>
bool HeapSortIndexedWith(uint32_t n, Less less, Swap swap)
{
    if (n <= 1) return true;
    auto swapAndPoll = [&swap](uint32_t i, uint32_t j) {
        swap(i, j);
        return PollThrottleStep();
    };
    for (uint32_t k = n / 2; k >= 1; --k) {
        uint32_t i = k;
        for (;;) {
            // 64 bits: 2i cannot wrap for any n of 32 bits.
            uint64_t c = uint64_t{i} * 2;
            if (c > n) break;
            if (c < n && less(static_cast<uint32_t>(c), static_cast<uint32_t>(c + 1))) ++c;
            if (!less(i, static_cast<uint32_t>(c))) break;
            if (swapAndPoll(i, static_cast<uint32_t>(c))) return false;
            i = static_cast<uint32_t>(c);
        }
    }
    // Sort-down: the new root goes down to a leaf without comparing it,
    // then rises: fewer comparisons than sifting it down with two a level.
    uint32_t m = n;
    do {
        swap(1, m);
        --m;
        uint32_t i = 1;
        for (;;) {
            uint64_t c = uint64_t{i} * 2;
            if (c > m) break;
            if (c < m && less(static_cast<uint32_t>(c), static_cast<uint32_t>(c + 1))) ++c;
            if (swapAndPoll(i, static_cast<uint32_t>(c))) return false;
            i = static_cast<uint32_t>(c);
        }
        for (;;) {
            const uint32_t p = i / 2;
            if (p == 0 || !less(p, i)) break;
            if (swapAndPoll(i, p)) return false;
            i = p;
        }
    } while (m != 0);
    return true;
}
// Sorts items[0..n) ascending by less(a, b) (true when a must stand before
// b), stably: items that neither must precede keep their order. A
// bottom-up merge sort on the items themselves, contiguous, through
// scratch (room for n items), runs of 16 first sorted by insertion. It
// polls once per item moved, as the heap sort polls once per swap; false
// when the user cancelled, with items holding all of the items in some
// order. Any less is safe: an order that is not strict only misplaces.
template <typename T, typename Less>
bool StableSortPolled(T* items, T* scratch, uint32_t n, Less less)
{
    static_assert(std::is_trivially_copyable_v<T>);
    constexpr uint32_t kRun = 16;
    bool cancelled = false;
    auto poll = [&cancelled] {
        if (!cancelled && PollThrottleStep()) cancelled = true;
    };
    for (uint32_t start = 0; start < n; start += kRun) {
        const uint32_t end = n - start < kRun ? n : start + kRun;
        for (uint32_t i = start + 1; i < end; ++i) {
            const T x = items[i];
            uint32_t j = i;
            while (j > start && less(x, items[j - 1])) {
                items[j] = items[j - 1];
                --j;
                poll();
            }
            items[j] = x;
        }
        if (cancelled) return false;
    }
    // A cancel is only taken at the end of a pass, when every item is in
    // one of the two buffers whole.
    T* from = items;
    T* to = scratch;
    for (uint64_t width = kRun; width < n && !cancelled; width *= 2) {
        for (uint64_t lo = 0; lo < n; lo += 2 * width) {
            const uint32_t mid = static_cast<uint32_t>(lo + width < n ? lo + width : n);
            const uint32_t hi = static_cast<uint32_t>(lo + 2 * width < n ? lo + 2 * width : n);
            uint32_t i = static_cast<uint32_t>(lo), j = mid, k = static_cast<uint32_t>(lo);
            while (i < mid && j < hi) {
                to[k++] = less(from[j], from[i]) ? from[j++] : from[i++];
                poll();
            }
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        T* t = from;
        from = to;
        to = t;
    }
    if (from != items) std::memcpy(static_cast<void*>(items), from, sizeof(T) * n);
    return !cancelled;
}

// The order of doubles (NaN aside) as unsigned keys: the sign bit set for
// positives, every bit flipped for negatives, and both zeros one key, since
// they compare equal.
inline uint64_t RealOrderKey(double v)
{
    if (v == 0.0) return uint64_t{1} << 63;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// Sorts items[0..n) ascending by key(item), a uint64_t, stably: a least
// significant digit radix sort a byte at a time through scratch (room for
// n items), skipping the bytes all keys share. For keys that order the
// items as a less would, the result is StableSortPolled's, item for item.
// Polls once per item moved; a cancel is taken between passes, with every
// item in items. False when the user cancelled.
template <typename T, typename Key>
bool RadixSortPolled(T* items, T* scratch, uint32_t n, Key key)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (n < 2) return true;
    uint32_t counts[8][256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t k = key(items[i]);
        for (int b = 0; b < 8; ++b) ++counts[b][(k >> (8 * b)) & 0xFF];
    }
    const uint64_t first = key(items[0]);
    T* from = items;
    T* to = scratch;
    bool cancelled = false;
    for (int b = 0; b < 8 && !cancelled; ++b) {
        if (counts[b][(first >> (8 * b)) & 0xFF] == n) continue; // one digit for all
        uint32_t start[256];
        uint32_t sum = 0;
        for (int d = 0; d < 256; ++d) {
            start[d] = sum;
            sum += counts[b][d];
        }
        for (uint32_t i = 0; i < n; ++i) {
            to[start[(key(from[i]) >> (8 * b)) & 0xFF]++] = from[i];
            if (!cancelled && PollThrottleStep()) cancelled = true;
        }
        T* t = from;
        from = to;
        to = t;
    }
    if (from != items) std::memcpy(static_cast<void*>(items), from, sizeof(T) * n);
    return !cancelled;
}

// Elements 1..n of the array (element 0 unused).
bool SortIntegers(int32_t* array, uint32_t n);
// Elements 0..n-1; a NaN compares as less than anything and anything as
// less than a NaN.
bool SortReals(double* array, uint32_t n);

// Cursor kinds: 0 arrow, 1 and 2 hourglass (2 that of long operations),
// 8 move, 9 arrow with hourglass, 10 to 12 resizing, 19 to 21 the program's
// own cursors (IDCUR_CROSSHAIR_INSERT, IDCUR_CROSS_CELLS and IDCUR_ARROW_PLUS
// of the shared resource library); other kinds show the arrow. A negative
// kind means its absolute value.
using CursorKind = int32_t;
HCURSOR LoadCursorByKind(CursorKind kind);
// Records and shows the kind; returns the kind recorded before.
CursorKind SetCursorKind(CursorKind kind);
CursorKind CurrentCursorKind();
// The shared resource library (qvshared64) from which the program cursors
// come; set by the language module when it loads the libraries.
extern HMODULE SharedResourceLibrary;

void InitSortModule();
