#include "app/shell/language.h"

#include "app/base/module_exit.h"
#include "app/base/number_parse.h"
#include "app/base/program_folders.h"
#include "app/base/settings_key.h"
#include "app/base/string_compare.h"
#include "app/base/system_wrappers.h"
#include "app/base/ui_strings.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "lang/shell_ids.h"
#include "platform/core.h"
#include "platform/user.h"

HMODULE UiStringLibrary = nullptr;
int32_t InterfaceLanguageCode = kEnglishLanguage;
int32_t ReportLanguage = kEnglishLanguage;
uint8_t RightToLeftUi = 0;
uint8_t RightToLeftReports = 0;
uint16_t SystemUiLanguage = 0;
WCHAR HelpFilePath[kPathCapacity + 1] = {};

namespace {

// Index 0 is the English of a program whose language was never chosen.
constexpr const char16_t* kLanguageCodes[kLastLanguage + 1] = {
    u"en", u"en", u"zh", u"zh-tra", u"nl", u"fr", u"de", u"it",
    u"ja", u"ko", u"pl", u"pt-br", u"ru", u"es", u"ar"};

WCHAR g_programFolder[kPathCapacity] = {};
HMODULE g_interfaceLibrary = nullptr;
HMODULE g_reportLibrary = nullptr;
bool (*g_layoutSetter)(uint32_t) = TrySetProcessDefaultLayout;

void ProgramFolder(WideSpan folder)
{
    if (g_programFolder[0] != 0) CopyString(folder, WideView(g_programFolder));
    else GetProgramFolder(folder);
}

// 1..14; 0 and anything outside are English.
int32_t KnownLanguage(int32_t index)
{
    return index >= 1 && index <= kLastLanguage ? index : kEnglishLanguage;
}

// The library of the language, by its full path in the program folder;
// none when the folder is unknown, the path does not fit or the file is not
// there.
HMODULE LoadLanguageLibrary(int32_t index)
{
    WCHAR path[kPathCapacity] = {};
    GetLanguageLibraryPath(static_cast<uint32_t>(index), WideSpan(path));
    return path[0] != 0 ? LoadLibraryW(path) : nullptr;
}

// The chosen library, or English when it is missing; language is set to
// the one that was loaded.
HMODULE LoadLanguageOrEnglish(int32_t& language)
{
    language = KnownLanguage(language);
    HMODULE library = LoadLanguageLibrary(language);
    if (!library && language != kEnglishLanguage) {
        language = kEnglishLanguage;
        library = LoadLanguageLibrary(language);
    }
    return library;
}

void FreeLanguageLibraries()
{
    if (g_reportLibrary && g_reportLibrary != g_interfaceLibrary) FreeLibrary(g_reportLibrary);
    if (g_interfaceLibrary) FreeLibrary(g_interfaceLibrary);
    g_interfaceLibrary = nullptr;
    g_reportLibrary = nullptr;
}

void CloseLanguageModule()
{
    FreeLanguageLibraries();
    if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
    SharedResourceLibrary = nullptr;
    UiStringLibrary = nullptr;
}

HMODULE LoadSharedResourceLibrary()
{
    WCHAR path[kPathCapacity] = {};
    ProgramFolder(WideSpan(path));
    if (path[0] == 0) return nullptr;
    const uint32_t folderLength = StringLength(WideView(path));
    AppendString(WideSpan(path), WideView(u"qvshared64.dll"));
    // A cut name would load something else, or from somewhere else.
    if (StringLength(WideView(path)) != folderLength + 14) return nullptr;
    return LoadLibraryW(path);
}

int32_t LanguageOf(bool report) { return report ? ReportLanguage : InterfaceLanguageCode; }

// Codes compare unit by unit without regard to case; a collation could
// take "ptbr" for "pt-br".
bool SameCode(WideView first, WideView second)
{
    const uint32_t length = first.length();
    if (second.length() != length) return false;
    for (uint32_t i = 0; i < length; ++i) {
        if (UpperChar(first.at(i)) != UpperChar(second.at(i))) return false;
    }
    return true;
}

// The text without blanks at either end.
WideView Trimmed(WideView text)
{
    uint32_t from = 0;
    uint32_t to = text.length();
    while (from < to && text.at(from) == u' ') ++from;
    while (to > from && text.at(to - 1) == u' ') --to;
    return WideView(text.data() + from, to - from);
}

} // namespace

void GetLanguageCode(uint32_t index, WideSpan code)
{
    const uint32_t known = index <= static_cast<uint32_t>(kLastLanguage) ? index : 1;
    CopyString(code, WideView(kLanguageCodes[known]));
}

void GetLanguageLibraryPath(uint32_t index, WideSpan path)
{
    WCHAR code[kLanguageCodeCapacity] = {};
    GetLanguageCode(index, WideSpan(code));
    WCHAR built[kPathCapacity] = {};
    ProgramFolder(WideSpan(built));
    const uint32_t folderLength = StringLength(WideView(built));
    AppendString(WideSpan(built), WideView(u"lang\\quorvel_"));
    AppendString(WideSpan(built), WideView(code));
    AppendString(WideSpan(built), WideView(u"64.dll"));
    // A path cut at the capacity names another file: none rather than that.
    const uint32_t wanted = folderLength + 13 + StringLength(WideView(code)) + 6;
    const bool whole = folderLength > 0 && wanted < kPathCapacity && StringLength(WideView(built)) == wanted;
    CopyString(path, whole ? WideView(built) : WideView(u""));
}

bool IsLanguageWithoutWordSpaces(bool report)
{
    const int32_t language = LanguageOf(report);
    return language == 2 || language == 3 || language == 8;
}

bool IsNonCjkLanguage(bool report)
{
    const int32_t language = LanguageOf(report);
    return !(language == 2 || language == 3 || language == 8 || language == 9);
}

int32_t GetValueForLanguage(bool report, int32_t defaultValue, WideView list)
{
    const uint32_t length = list.length();
    if (length == 0) return defaultValue;
    WCHAR code[kLanguageCodeCapacity] = {};
    GetLanguageCode(static_cast<uint32_t>(LanguageOf(report)), WideSpan(code));
    uint32_t start = 0;
    for (;;) {
        uint32_t end = start;
        while (end < length && list.at(end) != u';') ++end;
        const bool more = end < length;
        WCHAR item[kNameCapacity] = {};
        ExtractSubstring(WideSpan(item, kNameLength), list, start, end - start);
        // An empty item ends the search, also in the middle of a list.
        const uint32_t itemLength = StringLength(WideView(item));
        if (itemLength == 0) return defaultValue;
        uint32_t colon = 0;
        while (colon < itemLength && item[colon] != u':') ++colon;
        if (colon == itemLength) return defaultValue;
        bool ok = false;
        const int32_t number = TextToInteger(
            Trimmed(WideView(item + colon + 1, itemLength - colon - 1)), ok);
        if (!ok) return defaultValue;
        item[colon] = 0;
        if (SameCode(WideView(item), WideView(code))) return number;
        if (!more) return defaultValue;
        start = end + 1;
    }
}

int32_t FindLanguageByName(WideView name)
{
    for (int32_t i = 1; i <= kLastLanguage; ++i) {
        WCHAR display[kNameCapacity] = {};
        LoadUiString(static_cast<uint32_t>(IDS_LANGUAGE_NAME_BASE + i), WideSpan(display));
        if (display[0] != 0 && StringsEqualNoCase(WideView(display), name)) return i;
    }
    return kEnglishLanguage;
}

void LoadLanguageLibraries(int32_t interfaceLanguage, int32_t reportLanguage)
{
    RightToLeftUi = 0;
    RightToLeftReports = 0;
    FreeLanguageLibraries();
    g_interfaceLibrary = LoadLanguageOrEnglish(interfaceLanguage);
    reportLanguage = KnownLanguage(reportLanguage);
    g_reportLibrary = g_interfaceLibrary;
    if (reportLanguage != interfaceLanguage) {
        HMODULE report = LoadLanguageOrEnglish(reportLanguage);
        // A report language that fell back to the interface's English
        // shares its library, so that each library is held once.
        if (reportLanguage == interfaceLanguage) {
            if (report) FreeLibrary(report);
        } else {
            g_reportLibrary = report;
        }
    }
    UiStringLibrary = g_interfaceLibrary;
    InterfaceLanguageCode = interfaceLanguage;
    ReportLanguage = reportLanguage;
    // The flags hold whether or not the system takes the layout: the
    // program's own drawing and dialogs follow them.
    RightToLeftUi = interfaceLanguage == kArabicLanguage ? 1 : 0;
    RightToLeftReports = reportLanguage == kArabicLanguage ? 1 : 0;
    g_layoutSetter(RightToLeftUi ? LAYOUT_RTL : 0);
}

void SetLanguages(int32_t interfaceLanguage, int32_t reportLanguage)
{
    const int32_t before = InterfaceLanguageCode;
    LoadLanguageLibraries(interfaceLanguage, reportLanguage);
    PrepareHelpFile(false);
    // The choice is kept as made: a library installed later is then found.
    WriteSettingInt(WideView(u"UILanguage"), interfaceLanguage);
    WriteSettingInt(WideView(u"ReportsLanguage"), reportLanguage);
    if (InterfaceLanguageCode == before) return;
    if (MainWindow) BuildMainMenus(MainWindow);
    ReloadNavigatorTexts();
}

void UseReportLanguage(bool interfaceLanguage)
{
    UiStringLibrary = interfaceLanguage ? g_interfaceLibrary : g_reportLibrary;
}

HMODULE InterfaceLanguageLibrary() { return g_interfaceLibrary; }
HMODULE ReportLanguageLibrary() { return g_reportLibrary; }

void PrepareHelpFile(bool)
{
    WCHAR path[kPathCapacity + 1] = {};
    ProgramFolder(WideSpan(path));
    const uint32_t folderLength = StringLength(WideView(path));
    AppendString(WideSpan(path), WideView(u"quorvel.chm"));
    const bool whole = folderLength > 0 && StringLength(WideView(path)) == folderLength + 11;
    CopyString(WideSpan(HelpFilePath), whole ? WideView(path) : WideView(u""));
}

void InitLanguageModule()
{
    RegisterModuleExit(CloseLanguageModule);
    SystemUiLanguage = GetSystemUiLanguageId();
    SharedResourceLibrary = LoadSharedResourceLibrary();
    const int32_t interfaceLanguage = ReadSettingInt(WideView(u"UILanguage"), 0);
    const int32_t reportLanguage = ReadSettingInt(WideView(u"ReportsLanguage"), 0);
    LoadLanguageLibraries(interfaceLanguage, reportLanguage);
}

void SetLanguageFolder(WideView folder)
{
    CopyString(WideSpan(g_programFolder), folder);
}

void SetProcessLayoutSetter(bool (*setter)(uint32_t))
{
    g_layoutSetter = setter ? setter : TrySetProcessDefaultLayout;
}
