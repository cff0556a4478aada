// Stand-ins for the base services' modules that are not built yet: their
// initialisers hold their slots in the start-up order and do nothing, and
// the notice that a command's routine is not there yet. Each goes when its
// module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"
// The record an icon button keeps in its user data is the hover buttons'
// record of the support library (its checked and hot flags).
#include "support/custom_buttons.h"

void InitIconButtonModule();
void InitFontModule();
// The cached fonts are not made yet: nothing to delete.
void FreeCachedFonts();
// The message font (0) and its bold form for labels (1): null until the
// font module makes them, so the device context keeps its font.
HFONT GetMessageFont(int32_t which);

// The icon strip is not loaded yet: the icon size is the module's start
// value and an icon button is not drawn, as with no strip.
void GetIconSize(int32_t& width, int32_t& height);
void DrawIconButton(const DRAWITEMSTRUCT* item, int32_t stripColumn, int32_t iconWidth, int32_t iconHeight,
                    bool checked, bool hot, COLORREF background);

// Interface string IDS_NOT_AVAILABLE_YET with the title, in a message box
// over the main window: what every command shows whose routine does not
// exist yet.
constexpr uint32_t kNotAvailableString = IDS_NOT_AVAILABLE_YET;
constexpr uint32_t kNotAvailableCapacity = 528;
void ShowNotAvailableYet(WideView title);
