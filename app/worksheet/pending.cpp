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
namespace {
WorksheetToWordSender g_toWord = nullptr;
}
void SetWorksheetToWordSender(WorksheetToWordSender sender) { g_toWord = sender; }
void SaveWorksheetToWord()
{
    if (g_toWord == nullptr) {
        CommandNotThereYet(2046);
        return;
    }
    g_toWord();
}
