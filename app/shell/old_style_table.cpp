/*
 * Converts an old style table, or fills current with scheme 1 for DisplayProfileIndex 1 and scheme
 * 0 for any other.
 */
#include "app/shell/old_style_table.h"

#include "app/shell/application_record.h"

bool ConvertOldStyleTable(uint8_t (&old)[kOldStyleTableSize],
                          uint8_t (&current)[kElementStyleTableSize])
{
    if (CopyOldStyleTable(old, current)) return true;
    FillDefaultColourScheme(DisplayProfileIndex == 1 ? 1 : 0, current);
    return false;
}

void InitOptionsUpgradeModule() {}
