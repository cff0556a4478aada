#include "app/script/pending.h"

void InitScriptVariables() {}
void InitConsoleModule() {}
void InitScriptInterpreterModule() {}
void InitUserFunctionsModule() {}
bool HandleScriptWindowCommand(HWND) { return false; }
