// The program's one tooltip control. Toolbar buttons and dialog controls
// are its tools, each named by its own window; the text is never stored:
// the control asks the frame window for it when it shows (TTN_GETDISPINFOW
// with the control id in the tool's parameter), so a tooltip always tells
// the command's current state. Until the control is made every call does
// nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The tooltip control; null until CreateTooltipWindow made it.
HWND TooltipWindow();
// Makes the control, topmost and active, owned by the given window; a
// second call keeps the first control.
void CreateTooltipWindow(HWND owner);
// A tool for the dialog's item of that id (none for a missing item).
void AddControlTooltip(HWND dialog, int32_t controlId);
void RemoveControlTooltip(HWND dialog, int32_t controlId);
// The same for a control given by its own window, asked about as id.
void AddWindowTooltip(HWND control, int32_t id);
void RemoveWindowTooltip(HWND control, int32_t id);
// Start-up: no control.
void InitTooltipModule();
