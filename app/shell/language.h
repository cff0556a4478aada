// The interface language: the library the interface strings and dialog
// templates come from, and what the language asks of the layout.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// The active string library: the interface-language library, or the
// report-language library while a report is written.
extern HMODULE UiStringLibrary;
// 1 English ... 14 Arabic; another value is taken as English.
extern int32_t InterfaceLanguageCode;
// The interface language is written from right to left.
extern uint8_t RightToLeftUi;
// The language-independent resource library (icons, cursors, accelerators,
// pictures) is SharedResourceLibrary of the cursors' module, which the
// language module fills.
#include "app/base/sorting.h"

// The language module: the English bundle ("lang/quorvel_en64.dll") and
// "qvshared64.dll" of the language folder (the program's folder unless set),
// by absolute path; the interface language becomes English (1).
void InitLanguageModule();
void SetLanguageFolder(WideView folder);
void SetLanguages(int32_t interfaceLanguage, int32_t reportLanguage);
// true: the interface library is the active string library again; false:
// the report library (the same one while English is the only language).
void UseReportLanguage(bool interfaceLanguage);
