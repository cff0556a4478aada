/*
 * Reads and writes single values under the user's registry key. Each accessor first selects the
 * key through OpenUserSettingsKey and then calls the support library, which works on whatever key
 * is current, so the two steps must stay together and in this order.
 */
#include "app/base/settings_key.h"

#include <climits>
#include <string>

#include "platform/registry.h"
#include "support/registry_access.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Quorvel Software\\Quorvel\\Settings";
constexpr char16_t kProgramKey[] = u"Software\\Quorvel Software\\Quorvel";

// The name as a terminated text.
NameString NameOf(WideView name)
{
    NameString text;
    CopyString(WideSpan(text.data(), kNameCapacity - 1), name);
    return text;
}

} // namespace

bool OpenSettingsKey(HKEY root, bool create)
{
    // The Settings key is only opened here, even for a write; create applies to the program key
    // alone. The machine's root goes straight to the program key.
    if (root != HKEY_LOCAL_MACHINE && InitRegistry(root, kSettingsKey, 0)) return true;
    return InitRegistry(root, kProgramKey, create ? 1 : 0) != 0;
}

bool OpenUserSettingsKey(bool create)
{
    return OpenSettingsKey(HKEY_CURRENT_USER, create);
}

bool ReadSettingBool(WideView name, bool defaultValue)
{
    INT value = 0;
    if (!OpenUserSettingsKey(false) || !ReadRegBool(NameOf(name).data(), &value)) return defaultValue;
    return value != 0;
}

void WriteSettingBool(WideView name, bool value)
{
    if (OpenUserSettingsKey(true)) WriteRegBool(NameOf(name).data(), value ? 1 : 0);
}

int32_t ReadSettingInt(WideView name, int32_t defaultValue)
{
    INT value = 0;
    if (!OpenUserSettingsKey(false) || !ReadRegInt(NameOf(name).data(), &value)) return defaultValue;
    return value;
}

void WriteSettingInt(WideView name, int32_t value)
{
    if (OpenUserSettingsKey(true)) WriteRegInt(NameOf(name).data(), value);
}

void ReadSettingString(WideView name, WideSpan destination)
{
    if (destination.capacity() == 0) return;
    destination.put(0, 0);
    if (!OpenUserSettingsKey(false)) return;
    // The library takes a signed size, so a larger capacity is held at INT_MAX.
    const INT size = destination.capacity() > INT_MAX ? INT_MAX : static_cast<INT>(destination.capacity());
    if (!ReadRegString(NameOf(name).data(), destination.data(), size)) destination.put(0, 0);
}

void WriteSettingString(WideView name, WideView text)
{
    if (!OpenUserSettingsKey(true)) return;
    // A view need not end with a zero, so the text is copied to gain one.
    const std::u16string terminated(text.view());
    WriteRegString(NameOf(name).data(), terminated.c_str());
}
