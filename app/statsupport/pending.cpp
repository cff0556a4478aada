/*
 * Three module initialisers do nothing, and the allocation call answers false.
 */
#include "app/statsupport/pending.h"

void InitWorkVectorsModule() {}
void InitCategoryTableModule() {}
void InitColumnStoreModule() {}
bool AllocateWorkVectors() { return false; }
