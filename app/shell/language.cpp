#include "app/shell/language.h"

#include "app/base/module_exit.h"
#include "app/base/program_folders.h"
#include "platform/core.h"

HMODULE UiStringLibrary = nullptr;
int32_t InterfaceLanguageCode = 1;
uint8_t RightToLeftUi = 0;

namespace {

WCHAR g_languageFolder[kPathCapacity] = {};
HMODULE g_interfaceLibrary = nullptr;

void FreeLanguageLibraries()
{
    if (g_interfaceLibrary) FreeLibrary(g_interfaceLibrary);
    if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
    g_interfaceLibrary = nullptr;
    SharedResourceLibrary = nullptr;
    UiStringLibrary = nullptr;
}

HMODULE LoadFromLanguageFolder(WideView name)
{
    WCHAR path[kPathCapacity] = {};
    if (g_languageFolder[0] != 0) CopyString(WideSpan(path), WideView(g_languageFolder));
    else GetProgramFolder(WideSpan(path));
    if (path[0] == 0) return nullptr;
    AppendString(WideSpan(path), name);
    return LoadLibraryW(path);
}

} // namespace

void SetLanguageFolder(WideView folder)
{
    CopyString(WideSpan(g_languageFolder), folder);
}

void InitLanguageModule()
{
    RegisterModuleExit(FreeLanguageLibraries);
    g_interfaceLibrary = LoadFromLanguageFolder(WideView(u"lang/quorvel_en64.dll"));
    SharedResourceLibrary = LoadFromLanguageFolder(WideView(u"qvshared64.dll"));
    UiStringLibrary = g_interfaceLibrary;
    InterfaceLanguageCode = 1;
    RightToLeftUi = 0;
}

void SetLanguages(int32_t, int32_t)
{
    // English is the only interface and report language there is.
    UiStringLibrary = g_interfaceLibrary;
    InterfaceLanguageCode = 1;
}

void UseReportLanguage(bool)
{
    UiStringLibrary = g_interfaceLibrary;
}
