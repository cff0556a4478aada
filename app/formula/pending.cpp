#include "app/formula/pending.h"

void InitFormulaMachineModule() {}
void CloseFormulaMachine() {}
