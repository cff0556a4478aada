// Stand-ins for the worksheet and data window modules that are not built
// yet; each goes when its module lands.
#pragma once

#include "app/base/bounded_strings.h"

void InitDataToolsModule();
void InitDataWindowModule();
// There is no data window yet.
void RefreshDataWindow();
void ShowDataWindow(WideView documentPath, bool activate);
