// Interface strings by id, read from the active language library
// (UiStringLibrary).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Copies the text of the id into the destination, cut to capacity - 1
// units. When the library holds no text for the id the whole destination is
// cleared.
void LoadUiString(uint32_t id, WideSpan destination);
