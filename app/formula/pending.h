// Stand-ins for the formula language's modules that are not built yet; each
// goes when its module lands.
#pragma once

void InitFormulaMachineModule();
// The formula machine has no value stack yet: nothing to free.
void CloseFormulaMachine();
