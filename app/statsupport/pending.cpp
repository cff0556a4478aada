#include "app/statsupport/pending.h"

void InitWorkVectorsModule() {}
void InitCategoryTableModule() {}
void InitColumnStoreModule() {}
void InitStatisticalTables() {}
bool AllocateWorkVectors() { return false; }
