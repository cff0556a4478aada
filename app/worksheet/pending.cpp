#include "app/worksheet/pending.h"

#include "app/base/pending.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"

// --- The data window's handlers that its later modules own ---------------

namespace {

// What a menu command shows while its routine is not built.
void CommandNotThereYet(uint32_t commandId)
{
    const DataWindowServices& services = DataWindowServicesTable();
    if (services.ShowCommandNotAvailable != nullptr) {
        services.ShowCommandNotAvailable(commandId);
    } else {
        ShowNotAvailableYet(WideView());
    }
}

} // namespace

void ShowGridContextMenu(HWND, int32_t, int32_t) {}
bool InsertDeleteCommand(HWND, int32_t command)
{
    CommandNotThereYet(static_cast<uint32_t>(command));
    return false;
}
// --- spreadsheet printing ---
namespace {
SpreadsheetPrinter g_printer = nullptr;
} // namespace
void SetSpreadsheetPrinter(SpreadsheetPrinter printer) { g_printer = printer; }
void PrintSpreadsheetCommand(HWND window)
{
    if (g_printer == nullptr) {
        CommandNotThereYet(1801);
        return;
    }
    UpdateUsedExtent();
    const DataWindowServices& services = DataWindowServicesTable();
    int32_t kind = -1, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const bool selected = services.GetSelection != nullptr && services.GetSelection(kind, c1, r1, c2, r2);
    if (!selected) {
        g_printer(window, false, 0, 1, LastUsedColumn, LastUsedRow);
        return;
    }
    // Whole columns or rows reach as far as the used part does.
    if (kind == 1) {
        r1 = 1;
        r2 = LastUsedRow;
    } else if (kind == 2) {
        c1 = 0;
        c2 = LastUsedColumn;
    }
    c2 = c2 < LastUsedColumn ? c2 : LastUsedColumn;
    r2 = r2 < LastUsedRow ? r2 : LastUsedRow;
    if (r1 < 1) r1 = 1;
    if (c1 > c2) c1 = c2;
    if (r1 > r2) r1 = r2 < 1 ? 1 : r2;
    g_printer(window, true, c1, r1, c2, r2);
}
// --- end of spreadsheet printing ---
bool SortRowsCommand(HWND, int32_t kind)
{
    CommandNotThereYet(kind == 0 ? 1815 : kind == 1 ? 2043 : 2044);
    return false;
}
void ResetSortOrder() {}
void FillColumnCommand(HWND) { CommandNotThereYet(1816); }
void ResetFillColumnChoices() {}
// --- the format spreadsheet dialog ---
namespace {
ColumnFormatter g_formatter = nullptr;
} // namespace
void SetColumnFormatter(ColumnFormatter formatter) { g_formatter = formatter; }
void RunColumnFormatCommand(HWND)
{
    if (g_formatter == nullptr) {
        CommandNotThereYet(1818);
        return;
    }
    const DataWindowServices& services = DataWindowServicesTable();
    int32_t kind = -1, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const bool selected = services.GetSelection != nullptr && services.GetSelection(kind, c1, r1, c2, r2) && kind != 2;
    const bool changed = selected ? g_formatter(1, c1, c2) : g_formatter(-1, CurrentColumn(), CurrentColumn());
    if (!changed) return;
    BumpChangeCounter();
    RefreshDataWindow();
}
// --- end of the format spreadsheet dialog ---
bool TransposeCells(HWND)
{
    CommandNotThereYet(1881);
    return false;
}
// --- the summary statistics of the selection ---
namespace {
SelectionSummaryRunner g_selectionSummary = nullptr;
}
void SetSelectionSummaryRunner(SelectionSummaryRunner runner) { g_selectionSummary = runner; }
void SummaryStatisticsCommand()
{
    if (g_selectionSummary == nullptr) {
        CommandNotThereYet(1886);
        return;
    }
    UpdateUsedExtent();
    const DataWindowServices& services = DataWindowServicesTable();
    int32_t kind = -1, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (services.GetSelection == nullptr || !services.GetSelection(kind, c1, r1, c2, r2)) {
        c1 = c2 = CurrentColumn();
        r1 = r2 = CurrentRow();
    } else if (kind == 1) {
        // A whole column is named by its heading in row 0.
        r1 = 0;
        r2 = LastUsedRow;
    } else if (kind == 2) {
        c1 = 0;
        c2 = LastUsedColumn;
    }
    g_selectionSummary(c1, r1, c2, r2);
}
// --- end of the summary statistics of the selection ---
void FillSelection(int32_t kind) { CommandNotThereYet(static_cast<uint32_t>(1920 + kind)); }
void SetExclusionMark(HWND, bool exclude) { CommandNotThereYet(exclude ? 1925 : 1926); }
void GoToCellCommand(HWND) { CommandNotThereYet(1995); }
void SaveWorksheetToWord() { CommandNotThereYet(2046); }
void RecreateGridFont(HWND) {}
// A cut has told already through its copy.
void DeleteCellContents(HWND, int32_t undoCode)
{
    if (undoCode != kUndoCut) CommandNotThereYet(1807);
}
bool CanCutOrCopy(HWND, int32_t) { return false; }
int32_t GetSelectionShape() { return 0; }
int32_t GetSelectionKindCode(HWND) { return 0; }
bool IsCurrentCellExcluded(HWND) { return false; }
