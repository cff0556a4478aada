// Thin wrappers around system services the program needs at a few places.
// Functions that a system may lack are looked up at run time in a system
// library that is already loaded, never loading it: a missing function
// only makes its wrapper answer failure.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

struct tagMENUINFO;

// The program path of the default web browser, from the command of the
// http scheme; false with the empty text when there is none.
bool GetDefaultBrowserPath(WideSpan destination);
// The low byte (primary language) of the system's interface language.
uint8_t GetSystemUiLanguageId();
bool TrySetProcessDefaultLayout(uint32_t layout);
bool TryGetProcessDefaultLayout(uint32_t& layout);
uint32_t TryGetLayout(HDC dc);
bool TrySetMenuInfo(HMENU menu, const tagMENUINFO* info);
void NotifyShellChange(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);
// A message box titled "Error" with the system's text for the code.
void ShowSystemErrorBox(uint32_t code);
bool CanLoadAsDataFile(WideView path);
bool IsNetFramework3Installed();
