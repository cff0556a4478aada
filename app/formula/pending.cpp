#include "app/formula/pending.h"

void InitFormulaValueCache() {}
void InitUnitTables() {}
void InitFormulaMachineModule() {}
void CloseFormulaMachine() {}
