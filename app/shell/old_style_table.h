// The old graph style tables of options files: the byte converter of
// app/base, with the built-in colour scheme of the display in use for a
// table that cannot be read.
#pragma once

#include "app/base/old_style_upgrade.h"
#include "app/graphs/element_style_table.h"

#include <cstdint>

// Upgrades old in place and copies it into current (CopyOldStyleTable). An
// all-zero table, or one whose version cannot be read, is no error:
// current gets the built-in colour scheme of the display scheme in use
// instead, and the answer is false.
bool ConvertOldStyleTable(uint8_t (&old)[kOldStyleTableSize],
                          uint8_t (&current)[kElementStyleTableSize]);

// The module's start-up step: its tables are constant data, so there is
// nothing to set.
void InitOptionsUpgradeModule();
