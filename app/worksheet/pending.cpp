#include "app/worksheet/pending.h"

void InitDataToolsModule() {}
void InitDataWindowModule() {}
void RefreshDataWindow() {}
void ShowDataWindow(WideView, bool) {}
