#include "app/script/pending.h"

bool HandleScriptWindowCommand(HWND) { return false; }
