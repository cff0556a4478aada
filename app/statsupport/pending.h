// Stand-ins for the statistics support's modules that are not built yet;
// each goes when its module lands.
#pragma once

void InitWorkVectorsModule();
void InitCategoryTableModule();
void InitColumnStoreModule();
// There are no work vectors to allocate yet: false.
bool AllocateWorkVectors();
