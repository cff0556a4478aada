// The variables in worksheet column order: the order is rebuilt from all
// 16,384 header cells whenever the data were modified. Measured with every
// column named and the list holding each name (the lookups by upper case),
// and with a list of 100 names that no header carries (every header walks
// the list); per header.
#include "app/base/sheet_dimensions.h"
#include "app/document/document_file.h"
#include "app/document/modified_flags.h"
#include "app/document/variables_list.h"
#include "app/worksheet/document_hooks.h"
#include "bench/bench_sheet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string NameOf(const char* prefix, int32_t n)
{
    const std::string text = prefix + std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// Every header typed, and the list filled as the document reader fills it:
// descending names pushed at the head, no comparisons.
void StartNamedSheet(int32_t listed, const char* listPrefix)
{
    StartEmptySheet();
    ConnectFormulaMachine();
    WorksheetDocumentHooks hooks{};
    hooks.SetDocumentModified = SetDocumentModified;
    SetWorksheetDocumentHooks(hooks);
    InitModifiedFlagsModule();
    ClearVariablesOrFilters(kVariablesList);
    for (int32_t c = 0; c < kSheetColumns; ++c) {
        WCHAR name[32] = {};
        CopyString(WideSpan(name), WideView(NameOf("V", c)));
        SetCellText(c, 0, WideSpan(name));
    }
    DocumentLoading = true;
    for (int32_t i = listed - 1; i >= 0; --i) SetListEntryName(PushListEntry(kVariablesList), WideView(NameOf(listPrefix, i)));
    DocumentLoading = false;
}

uint8_t g_columnOrder = 0;

void RebuildAndWalk(benchmark::State& state, int32_t expected)
{
    SetListVariablesAlphabeticallySource(&g_columnOrder);
    int32_t walked = 0;
    for (auto _ : state) {
        SetDocumentModified(true);
        bool first = true;
        NameString name;
        walked = 0;
        while (NextVariableOrFilterName(kVariablesList, first, name)) ++walked;
    }
    if (walked != expected) state.SkipWithError("the walk did not give every name");
    state.counters["ns_per_header"] =
        NanosecondsPerItem(static_cast<int64_t>(kSheetColumns) * static_cast<int64_t>(state.iterations()));
}

void ColumnOrderEveryHeaderListed(benchmark::State& state)
{
    StartNamedSheet(kSheetColumns, "v");
    RebuildAndWalk(state, kSheetColumns);
}
BENCHMARK(ColumnOrderEveryHeaderListed)->Unit(benchmark::kMillisecond);

void ColumnOrderHundredNamesNoHeaderCarries(benchmark::State& state)
{
    StartNamedSheet(100, "LOG(W");
    RebuildAndWalk(state, 100);
}
BENCHMARK(ColumnOrderHundredNamesNoHeaderCarries)->Unit(benchmark::kMillisecond);

} // namespace
