// Two repaint and fill paths of the dialogs. Repainting 30 icon buttons at
// 64 px with one BitBlt each must be at least 10 times faster than putting
// the same blend with one SetPixel per pixel. Adding the 19,900 pairs of
// 200 selected names to a pair list of 10,000 rows must take time linear in
// the pairs added; the reference scans every row for every pair (shown here
// with 50 names, 1,225 pairs, so that it ends in reasonable time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/icon_buttons.h"
#include "app/base/variable_picker.h"
#include "app/base/string_compare.h"
#include "lang/base_ids.h"
#include "platform/common_controls.h"
#include "platform/dialog.h"

namespace {

// Times two of the dialogs' functions, each beside a slow reference. Strip makes a bitmap file in
// memory, which one icon benchmark hands to SetIconStrip and the other reads pixel by pixel; both
// draw on a Canvas. The pair benchmarks take a new dialog from MakePicker for each run and make
// and destroy it with the timer paused. MakePicker leaves its dialog services installed, and these
// read a name list that it keeps in a static.
constexpr int kIcon = 64;

// Lays out a 32-bit BMP by hand: a 14-byte file header, a 40-byte info header, then pixels from
// byte 54. At four bytes a pixel the rows need no padding.
std::vector<uint8_t> Strip()
{
    const int width = kIcon * kIconStripCount;
    std::vector<uint8_t> b(54 + static_cast<size_t>(width) * kIcon * 4, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    // The positive height at byte 22 means that the bottom row is stored first.
    put(10, 54), put(14, 40), put(18, width), put(22, kIcon);
    b[26] = 1, b[28] = 32;
    // Steps of 7 pass through all 256 byte values before they repeat, so the fourth byte of a
    // pixel takes 64 different values along one icon row. The first pixel is 122, 129, 136, 143.
    for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
    return b;
}

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    Canvas()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made to match the screen, not dc: a new memory DC holds a monochrome bitmap, and one
        // made to match it would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, 80, 80);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        // The DC goes first, since a bitmap still selected into a DC cannot be deleted.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void IconRepaintOneBlit(benchmark::State& state)
{
    const std::vector<uint8_t> strip = Strip();
    SetIconStrip(strip.data(), strip.size());
    Canvas canvas;
    DRAWITEMSTRUCT item{};
    item.hDC = canvas.dc;
    item.rcItem = {0, 0, 72, 72};
    for (auto _ : state)
        for (int icon = 0; icon < kIconStripCount; ++icon)
            DrawIconButton(&item, icon * kIcon, kIcon, kIcon, false, false, RGB(240, 240, 240));
}
BENCHMARK(IconRepaintOneBlit);

void IconRepaintSetPixel(benchmark::State& state)
{
    const std::vector<uint8_t> strip = Strip();
    const uint8_t* rows = strip.data() + 54;
    const size_t stride = static_cast<size_t>(kIcon) * kIconStripCount * 4;
    Canvas canvas;
    for (auto _ : state)
        for (int icon = 0; icon < kIconStripCount; ++icon)
            for (int r = 0; r < kIcon; ++r)
                for (int c = 0; c < kIcon; ++c) {
                    // Undoes the bottom-up order: r = 0 reads stored row 63. Column 3 of icon 2 is
                    // pixel 131 of its row, 524 bytes in.
                    const uint8_t* p = rows + (kIcon - 1 - r) * stride + (icon * kIcon + c) * 4;
                    SetPixel(canvas.dc, 4 + c, 5 + r, BlendIconPixel(p[0], p[1], p[2], p[3], RGB(240, 240, 240), false));
                }
}
BENCHMARK(IconRepaintSetPixel);


HWND MakePicker(int names, int rows)
{
    static std::vector<std::u16string> available;
    available.clear();
    // The run of x grows every 26 names, which keeps them distinct: 0 is vAx, 25 is vZx, 26 is
    // vAxx.
    for (int i = 0; i < names; ++i) available.push_back(u"v" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x'));
    DialogShellServices services{};
    services.FillVariableListBox = [](HWND dialog, int32_t id) {
        for (const auto& n : available) SendDlgItemMessageW(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    };
    SetDialogShellServices(services);
    HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"ListBox", u"", WS_CHILD | LBS_EXTENDEDSEL, 0, 0, 100, 200, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICKER_SOURCE)), nullptr, nullptr);
    CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_REPORT, 150, 0, 200, 200, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICKER_CHOSEN)), nullptr, nullptr);
    CreateWindowExW(0, u"Button", u"", WS_CHILD, 110, 40, 30, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICKER_MOVE)), nullptr, nullptr);
    // Two names a row, so 10,000 rows take 20,000 entries, and it is the count of entries that
    // InitVariablePicker gets.
    std::vector<PickerName> pairs(static_cast<size_t>(rows) * 2);
    for (int i = 0; i < rows * 2; ++i) {
        const std::string text = "row" + std::to_string(i);
        for (size_t k = 0; k < text.size(); ++k) pairs[i][k] = static_cast<WCHAR>(text[k]);
    }
    InitVariablePicker(dialog, true, pairs.data(), static_cast<int32_t>(pairs.size()));
    // An index of -1 selects every item. It works only on a multiple-selection box, hence
    // LBS_EXTENDEDSEL above, and only on names already in the box.
    SendDlgItemMessageW(dialog, IDC_PICKER_SOURCE, LB_SETSEL, TRUE, -1);
    return dialog;
}

void PairsIntoTenThousandRows(benchmark::State& state)
{
    const int names = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Each run needs a new dialog, because the command leaves its pairs in the list and the
        // next run would start from a longer one.
        HWND dialog = MakePicker(names, 10000);
        state.ResumeTiming();
        HandleVariablePickerCommand(dialog, true, MAKEWPARAM(IDC_PICKER_MOVE, BN_CLICKED));
        state.PauseTiming();
        DestroyWindow(dialog);
        state.ResumeTiming();
    }
    // 50 names give 1,225 pairs and 200 give 19,900, so linear work may grow about 16 times
    // between the two, not more.
    state.counters["pairs"] = names * (names - 1) / 2.0;
}
BENCHMARK(PairsIntoTenThousandRows)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: every pair compared with every row's two names.
void PairsByScanningRows(benchmark::State& state)
{
    const int names = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HWND dialog = MakePicker(names, 10000);
        HWND list = GetDlgItem(dialog, IDC_PICKER_CHOSEN);
        state.ResumeTiming();
        int found = 0;
        for (int i = 0; i < names; ++i)
            for (int j = i + 1; j < names; ++j) {
                // Nothing is added to the list here, so 10,000 rows and 1,225 pairs come to 24.5
                // million text messages, two for each row and pair.
                const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                for (int row = 0; row < rows; ++row) {
                    WCHAR first[264] = {}, second[264] = {};
                    LVITEMW item{};
                    item.iSubItem = 1;
                    item.pszText = first;
                    item.cchTextMax = 264;
                    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
                    item.iSubItem = 2;
                    item.pszText = second;
                    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
                    if (StringsEqualNoCase(WideView(first), WideView(u"vA")) && StringsEqualNoCase(WideView(second), WideView(u"vB"))) ++found;
                }
            }
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        DestroyWindow(dialog);
        state.ResumeTiming();
    }
}
BENCHMARK(PairsByScanningRows)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
