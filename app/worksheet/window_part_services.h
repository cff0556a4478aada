// What the data window's entry bar and format commands take from the frame
// above the worksheet: the font dialog and the tooltips of the toolbars.
// Until the frame lends them there is no font dialog (the Font command
// does nothing, as if cancelled) and the entry bar's label has no tooltip.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"

struct WindowPartServices {
    // The frame's font dialog of that kind (3: the grid font); the font and
    // the colour are in and out. False when cancelled.
    bool (*ChooseFontDialog)(int32_t kind, LOGFONTW& font, COLORREF& colour);
    // A tooltip whose text the window's parent gives by callback for id.
    void (*AddWindowTooltip)(HWND window, int32_t id);
    void (*RemoveWindowTooltip)(HWND window, int32_t id);
};
void SetWindowPartServices(const WindowPartServices& services);
bool IsWindowPartServicesFilled();
const WindowPartServices& WindowParts();
