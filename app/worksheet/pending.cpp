#include "app/worksheet/pending.h"

void InitDataToolsModule() {}
void InitWorksheetStoreModule() {}
void InitDataWindowModule() {}
bool InitWorksheetStore() { return false; }
void BumpChangeCounter() {}
void RefreshDataWindow() {}
void ShowDataWindow(WideView, bool) {}
