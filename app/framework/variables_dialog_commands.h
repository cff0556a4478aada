// The single-variable dialog's commands: the drop-down of a variable combo,
// the clicks whose enabling depends on other controls, and OK, which reads
// the controls back into the procedure options record after checking the
// expressions; Cancel and Help.
//
// OK reads the name fields every kind has in the same way, and the check
// boxes and choices of the kinds whose templates the language library
// holds so far (1, 2, 4, 5, 28, 36, 38, 39, 40, 47); the checks of each kind's
// numbers and the openers of the sub-dialogs are not built yet.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

void HandleVariablesDialogCommand(HWND dialog, int32_t command, int32_t notification);
// OK's work: true, with the record holding the controls' values, when
// every check passed; false with an alert on the offending field.
bool ReadVariablesDialog(HWND dialog);
