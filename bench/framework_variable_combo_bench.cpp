// Dropping down a variable combo over a variables list of 10,000 names,
// unfiltered and with the pattern "?ab?" (the names that contain ab, about
// one in ten here). The list is rebuilt at every drop-down, so this is the
// wait a user sees each time; the goal is under 50 ms for each.
#include <benchmark/benchmark.h>

#include <string>

#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/dialog_controls.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr int kVariables = 10000;
constexpr int kCombo = 7038;

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A dialog with one drop-down combo, made from a template in memory.
HWND MakeDialog()
{
    alignas(4) static uint8_t bytes[256] = {};
    size_t at = 0;
    auto word = [&](uint16_t v) {
        bytes[at++] = static_cast<uint8_t>(v);
        bytes[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto dword = [&](uint32_t v) {
        word(static_cast<uint16_t>(v));
        word(static_cast<uint16_t>(v >> 16));
    };
    // DLGTEMPLATE: style, extended style, one item, place, no menu, class
    // or caption.
    dword(WS_POPUP);
    dword(0);
    word(1);
    for (int i = 0; i < 4; ++i) word(i < 2 ? 0 : 200);
    word(0), word(0), word(0);
    while (at % 4) bytes[at++] = 0;
    // The combo: DLGITEMTEMPLATE, then the class atom 0x0085, no text.
    dword(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
    dword(0);
    word(5), word(5), word(150), word(100);
    word(kCombo);
    word(0xFFFF), word(0x0085);
    word(0);
    word(0);
    return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes), nullptr, PlainDialog, 0);
}

struct World {
    HWND dialog = nullptr;
    World()
    {
        InitProcedureOptions();
        ClearVariablesOrFilters(kVariablesList);
        // Names like "Var01234": one in ten holds "ab" ("Lab01234").
        for (int i = 0; i < kVariables; ++i) {
            std::u16string name = (i % 10 == 0 ? u"Lab" : u"Var") + std::u16string(5, u'0');
            for (int k = 0, v = i; k < 5; ++k, v /= 10) name[7 - k] = static_cast<char16_t>(u'0' + v % 10);
            AddVariableOrFilter(kVariablesList, WideView(name.data(), static_cast<uint32_t>(name.size())));
        }
        dialog = MakeDialog();
        InitVariableCombo(dialog, kVariableListKind, kCombo, WideView(u""));
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void DropDown(benchmark::State& state, const char16_t* typed, size_t expected)
{
    World& world = TheWorld();
    for (auto _ : state) {
        SetDlgItemTextW(world.dialog, kCombo, typed);
        RefreshVariableCombo(world.dialog, kCombo);
        benchmark::DoNotOptimize(SendDlgItemMessageW(world.dialog, kCombo, CB_GETCOUNT, 0, 0));
    }
    const LRESULT count = SendDlgItemMessageW(world.dialog, kCombo, CB_GETCOUNT, 0, 0);
    if (static_cast<size_t>(count) != expected) state.SkipWithError("the list does not hold the names expected");
    state.counters["names"] = static_cast<double>(count);
}

void VariableComboDropDownUnfiltered(benchmark::State& state) { DropDown(state, u"", kVariables); }
void VariableComboDropDownContainingAb(benchmark::State& state) { DropDown(state, u"?ab?", kVariables / 10); }

BENCHMARK(VariableComboDropDownUnfiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(VariableComboDropDownContainingAb)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
