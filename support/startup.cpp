/*
 * Holds what the library learns at start-up in file-level variables and refreshes the parts that
 * change while the program runs. InitMyLib2 fills them; until then the getters answer null or 0. A
 * settings change rereads only the two regional symbols, a theme change rebinds the theme library,
 * and a colour change touches only the menu passed in.
 */
#include "support/startup.h"

#include "platform/core.h"
#include "support/system_utils.h"
#include "support/themes.h"

namespace {

HINSTANCE g_instance = nullptr;
DWORD g_major = 0;
DWORD g_minor = 0;
DWORD g_build = 0;
WCHAR g_decimal = 0;
WCHAR g_list = 0;

// The first unit of a locale symbol, else of the "Intl" profile value, else
// the fallback.
WCHAR ReadSymbol(LCTYPE type, LPCWSTR profileKey, LPCWSTR fallback)
{
    WCHAR text[4] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 4) > 0 && text[0] != 0) return text[0];
    // Cleared so that the last test sees only what the profile read leaves.
    text[0] = 0;
    GetProfileStringW(u"Intl", profileKey, fallback, text, 4);
    return text[0] != 0 ? text[0] : fallback[0];
}

// With "," for both symbols the separator becomes ";"; with "." for both it becomes ",".
void ReadRegionalSettings()
{
    g_decimal = ReadSymbol(LOCALE_SDECIMAL, u"sDecimal", u".");
    g_list = ReadSymbol(LOCALE_SLIST, u"sList", u",");
    // Lists of numbers must stay readable: the separator never equals the
    // decimal symbol.
    if (g_list == g_decimal) g_list = g_decimal == u',' ? u';' : u',';
}

} // namespace

HINSTANCE qvsupport::ModuleInstance()
{
    return g_instance;
}

DWORD qvsupport::WindowsMajorVersion()
{
    return g_major;
}

QV_EXTERN_C INT InitMyLib2(HINSTANCE instance)
{
    g_instance = instance;
    GetWindowsVersion(&g_major, &g_minor, &g_build);
    InitMyUtils();
    ReadRegionalSettings();
    InitMyThemeModule();
    return 1;
}

QV_EXTERN_C INT GetsDecimal(void)
{
    return g_decimal;
}

QV_EXTERN_C INT GetsList(void)
{
    return g_list;
}

QV_EXTERN_C INT HandleWinIniChange(void)
{
    ReadRegionalSettings();
    return 1;
}

QV_EXTERN_C INT HandleSysColorsChange(HMENU menu)
{
    if (menu) SetMenuBrush(menu);
    return 1;
}

QV_EXTERN_C INT HandleThemeChanged(void)
{
    return InitMyThemeModule();
}
