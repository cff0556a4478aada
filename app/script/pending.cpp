#include "app/script/pending.h"

void InitUserFunctionsModule() {}
void FreeTemporaryUserFunctions() {}
bool HandleScriptWindowCommand(HWND) { return false; }
