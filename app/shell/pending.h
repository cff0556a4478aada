// Stand-ins for the frame's modules that are not built yet. The module
// initialisers hold their slots in the start-up order; the furniture of the
// main window (splash, toolbars, pane, colour schemes)
// is not made and reports a size of 0; the document commands and dialogs
// tell the user that they are not there yet and answer false. Each goes
// when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

void InitFormatSpreadsheetModule();
void InitSpreadsheetPrintModule();


void AddRecentFile(WideView path);

// Commands whose routines are not built yet: each shows interface string
// IDS_NOT_AVAILABLE_YET with the command's menu text.
void ShowCommandNotAvailable(uint32_t commandId);
void NewDocument(bool ask, bool showDataWindow);
void RunOpenCommand();
bool SaveOrExportDocument(bool exportFile, bool askName);
void OpenRecentFile(int32_t index);
void RunMergeCommand(int32_t mode);

// The print set-up is not built yet: no printer name is kept, so the answer
// is false and the name empty.
bool GetPrintSetupPrinterName(WideSpan name);

