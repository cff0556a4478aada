#include "app/script/pending.h"

void InitConsoleModule() {}
void InitUserFunctionsModule() {}
void FreeTemporaryUserFunctions() {}
bool HandleScriptWindowCommand(HWND) { return false; }
