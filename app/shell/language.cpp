#include "app/shell/language.h"

HMODULE UiStringLibrary = nullptr;
int32_t InterfaceLanguageCode = 1;
uint8_t RightToLeftUi = 0;
