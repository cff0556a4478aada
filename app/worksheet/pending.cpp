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

void SummaryStatisticsCommand() { CommandNotThereYet(1886); }
void SaveWorksheetToWord() { CommandNotThereYet(2046); }
