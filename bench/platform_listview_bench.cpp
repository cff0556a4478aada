// The list view's speed where the program leans on it: painting a list
// must cost the same for 100,000 rows as for 100 (only the rows shown are
// drawn), and sorting 100,000 rows must stay within twice a library stable
// sort of the same values with the same comparison.
#include "platform/common_controls.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

HWND MakeList(int rows)
{
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, 500,
                                400, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<LPWSTR>(u"Column");
        c.cx = 120;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), 0);
    for (int i = 0; i < rows; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(u"variable");
        item.lParam = i;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(u"12.5");
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item));
    }
    return list;
}

void PaintList(benchmark::State& state)
{
    HWND list = MakeList(static_cast<int>(state.range(0)));
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(state.range(0) / 2), FALSE);
    for (auto _ : state) {
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
    }
    DestroyWindow(list);
}
BENCHMARK(PaintList)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

std::vector<int> g_keys;

int CALLBACK ByKey(LPARAM a, LPARAM b, LPARAM)
{
    const int x = g_keys[static_cast<size_t>(a)], y = g_keys[static_cast<size_t>(b)];
    return x < y ? -1 : x > y ? 1 : 0;
}

void NewKeys(size_t n, std::mt19937& random)
{
    g_keys.resize(n);
    for (int& k : g_keys)
        k = static_cast<int>(random() % 50000);
}

void SortItems(benchmark::State& state)
{
    constexpr int kRows = 100000;
    HWND list = MakeList(kRows);
    std::mt19937 random(7);
    for (auto _ : state) {
        state.PauseTiming();
        NewKeys(kRows, random);
        state.ResumeTiming();
        SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByKey));
    }
    DestroyWindow(list);
}
BENCHMARK(SortItems)->Unit(benchmark::kMillisecond);

void StableSortOfTheKeys(benchmark::State& state)
{
    constexpr int kRows = 100000;
    std::mt19937 random(7);
    std::vector<LPARAM> values(kRows);
    // The same comparison, called as the list calls it: through a pointer
    // the compiler cannot see through, so that the two differ by the sort.
    PFNLVCOMPARE compare = &ByKey;
    benchmark::DoNotOptimize(compare);
    for (auto _ : state) {
        state.PauseTiming();
        NewKeys(kRows, random);
        std::iota(values.begin(), values.end(), 0);
        state.ResumeTiming();
        std::stable_sort(values.begin(), values.end(),
                         [compare](LPARAM a, LPARAM b) { return compare(a, b, 0) < 0; });
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(StableSortOfTheKeys)->Unit(benchmark::kMillisecond);

} // namespace
