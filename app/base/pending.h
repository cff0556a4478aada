// Stand-ins for the base services' modules that are not built yet: their
// initialisers hold their slots in the start-up order and do nothing, and
// the notice that a command's routine is not there yet. Each goes when its
// module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/base_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"

// Interface string IDS_NOT_AVAILABLE_YET with the title, in a message box
// over the main window: what every command shows whose routine does not
// exist yet.
constexpr uint32_t kNotAvailableString = IDS_NOT_AVAILABLE_YET;
constexpr uint32_t kNotAvailableCapacity = 528;
void ShowNotAvailableYet(WideView title);
