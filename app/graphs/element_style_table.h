// The element style table: the 3,001 bytes in which a graph keeps the
// colours, pen styles, widths, marker and fill choices of its elements and
// of 100 series (per-series arrays of 100 entries at 300, 400, ..., 2500).
// The graph formatting module owns its meaning; this header gives its size
// and the built-in colour scheme that replaces a table nobody can read.
#pragma once

#include "app/base/old_style_upgrade.h"

#include <cstdint>

// kElementStyleTableSize is held with the converter of the older tables,
// which the document's reader uses below this layer.

// Fills the table with the built-in colour scheme of the contrast mode: for
// mode 1 the white-background monochrome scheme while the system's high
// contrast is on over a window colour that is not black, else the black
// one; for any other mode the colour scheme on white. Always true.
bool FillDefaultColourScheme(int32_t contrastMode, uint8_t* table);
