// The program's per-user values in the registry: the key
// Software\Quorvel Software\Quorvel\Settings when it exists, else the
// program's own key Software\Quorvel Software\Quorvel. The support
// library's current key is shared by the whole process, so every accessor
// selects the key again right before its read or write. Values are text:
// yes/no as "1"/"0", integers in decimal. Nothing is reported: a missing
// key or value, or one of another type, reads as the default, and a write
// whose key cannot be selected does nothing.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

bool OpenSettingsKey(HKEY root, bool create);
bool OpenUserSettingsKey(bool create);

bool ReadSettingBool(WideView name, bool defaultValue);
void WriteSettingBool(WideView name, bool value);
int32_t ReadSettingInt(WideView name, int32_t defaultValue);
void WriteSettingInt(WideView name, int32_t value);
// The stored text, or the empty text; at most capacity - 1 characters.
void ReadSettingString(WideView name, WideSpan destination);
void WriteSettingString(WideView name, WideView text);
