// The interface and report languages: which language library supplies the
// interface texts, dialog templates and menus, and which one the texts of
// reports; what the languages ask of the layout and of per-language sizes;
// where the help file is.
//
// A language is an index: 0 and 1 English, 2 Chinese (simplified), 3
// Chinese (traditional), 4 Dutch, 5 French, 6 German, 7 Italian, 8
// Japanese, 9 Korean, 10 Polish, 11 Portuguese (Brazil), 12 Russian, 13
// Spanish, 14 Arabic; any other index is English. The library of language i
// is the program folder + "lang\quorvel_" + its code + "64.dll"; the
// language-independent library is the program folder + "qvshared64.dll".
// Both are loaded by full path only, never through a search that could
// reach a file planted in the working folder.
//
// A language whose library is missing is taken as English (its library,
// its sizes, its reading order), so a wrong settings value or a removed
// library never leaves the program without menus; the settings value
// itself is left as it was.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr int32_t kEnglishLanguage = 1;
constexpr int32_t kArabicLanguage = 14;
// Lists of languages run over 1..14; 0 (never chosen) is English.
constexpr int32_t kLastLanguage = 14;
constexpr uint32_t kLanguageCodeCapacity = 16;

// The active string library: the interface-language library, or the
// report-language library while a report is written. Every lookup of an
// interface text, dialog template, menu or popup panel uses it.
extern HMODULE UiStringLibrary;
// The language of the interface as loaded: 1..14, English (1) when the
// chosen one has no library.
extern int32_t InterfaceLanguageCode;
// The language of reports as loaded, on the same terms.
extern int32_t ReportLanguage;
// The interface, or the reports, are in Arabic and read from right to left.
extern uint8_t RightToLeftUi;
extern uint8_t RightToLeftReports;
// The primary language of the system (low 8 bits of its interface
// language), taken at start-up.
extern uint16_t SystemUiLanguage;
// The compiled help file that context help opens: the program folder +
// "quorvel.chm".
extern WCHAR HelpFilePath[kPathCapacity + 1];
// The language-independent resource library is SharedResourceLibrary of
// the cursors' module, which this module fills.
#include "app/base/sorting.h"

// The code of the language ("en" for an index outside 2..14).
void GetLanguageCode(uint32_t index, WideSpan code);
// The program folder + "lang\quorvel_" + code + "64.dll".
void GetLanguageLibraryPath(uint32_t index, WideSpan path);

// For the interface (report false) or the reports (report true).
// Chinese and Japanese break lines anywhere, not at spaces.
bool IsLanguageWithoutWordSpaces(bool report);
// False for Chinese, Japanese and Korean.
bool IsNonCjkLanguage(bool report);
// The number that a per-language list gives for the language; defaultValue
// when it gives none. A list is items of a code, ":" and a decimal number,
// separated by ";" ("ru:600;de:520"); codes compare without regard to case.
// An empty item, an item without ":" or one whose number does not parse
// (also one beyond 32 bits) ends the search with the default; items are cut
// at 263 characters.
int32_t GetValueForLanguage(bool report, int32_t defaultValue, WideView list);
// The language 1..14 whose display name (interface string 26000 + index)
// equals the name without regard to case; English (1) when none does.
int32_t FindLanguageByName(WideView name);

// Loads the libraries of the two languages in place of those held (the
// same library once when both are the same), makes the interface library
// the active one, sets InterfaceLanguageCode, ReportLanguage and the
// reading orders from what was loaded, and asks for the process layout of
// the interface's reading order.
void LoadLanguageLibraries(int32_t interfaceLanguage, int32_t reportLanguage);
// The change of languages: loads them, sets the help file, writes both to
// the settings ("UILanguage", "ReportsLanguage") and, when the interface
// language changed, builds the frame's menus and the navigator's titles
// again. Windows already open keep their texts.
void SetLanguages(int32_t interfaceLanguage, int32_t reportLanguage);
// true: the interface library is the active string library again; false:
// the report library. The last call wins; the frame window makes the
// interface active again at each message.
void UseReportLanguage(bool interfaceLanguage);
// The libraries of the two languages as loaded (the same one when both
// languages share it); null before the first load.
HMODULE InterfaceLanguageLibrary();
HMODULE ReportLanguageLibrary();
// Sets HelpFilePath. The help is used where the program is installed;
// nothing is copied to or opened from the temporary folder, where another
// process could have put a file of its own. The refresh flag (a first
// start) asks for nothing more.
void PrepareHelpFile(bool refresh);

// The module initialiser: registers the finaliser, takes the system's
// language, loads "qvshared64.dll" and the libraries of the settings
// values "UILanguage" and "ReportsLanguage".
void InitLanguageModule();
// The folder taken as the program folder (with its final separator); the
// program file's own folder while it is empty. Tests name a folder of
// their own.
void SetLanguageFolder(WideView folder);
// What asks the system for the process layout; TrySetProcessDefaultLayout
// unless a test lends one (null goes back to it).
void SetProcessLayoutSetter(bool (*setter)(uint32_t layout));
