// Stand-ins for the frame's modules that are not built yet. The module
// initialisers hold their slots in the start-up order; the furniture of the
// main window (splash, toolbars, pane, colour schemes)
// is not made and reports a size of 0; the commands and dialogs still
// tell the user that they are not there yet and answer false. Each goes
// when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/base_ids.h"


// Commands whose routines are not built yet: each shows interface string
// IDS_NOT_AVAILABLE_YET with the command's menu text.
void ShowCommandNotAvailable(uint32_t commandId);

// The print set-up is not built yet: no printer name is kept, so the answer
// is false and the name empty.
bool GetPrintSetupPrinterName(WideSpan name);

