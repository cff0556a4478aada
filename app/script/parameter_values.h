// The value lists of the procedure parameters that take a word (the
// normality test, the rank coefficients, the regression model, ... sixteen
// lists), and the parameters that change program-wide settings instead of
// a procedure's: the interface and report language and the defaults of new
// graphs (codes 7000 to 7036).
//
// A word matches when the upper-cased value begins with it (so
// SHAPIROWILKTEST is SHAPIROWILK); the list's words are tried in their
// order, and a value that no word begins gives the list's fallback.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/fonts.h"

constexpr int32_t kParameterChoiceLists = 16;

// The value of the parameter being stored as a word of list 1..16; another
// list number gives 0.
int32_t ReadParameterChoice(int32_t list);
// The same for a text given here (for the tests).
int32_t MatchParameterChoice(int32_t list, WideView value);

// The program settings of codes 7000 to 7036, for the parameter being
// stored: true when set. COLORSCHEME outside 0..3 changes nothing and
// still answers true.
bool SetProgramSettingParameter(uint32_t code);

// What the program settings reach above the script language: the language
// change (both languages to n; the registry values and the menus follow)
// and the graph font of the options. Without them LANGUAGE and GRAPHFONT
// store nothing and answer false.
struct ProgramSettingServices {
    void (*SetLanguages)(int32_t interfaceLanguage, int32_t reportLanguage);
    StoredFont* GraphFont;
};
void SetProgramSettingServices(const ProgramSettingServices& services);

// The scale of a graph font size as GRAPHFONTSIZE stores it: the size made
// non-negative, rounded and held to 6..16, then 65000 / ((n - 0.99) x 2.5).
uint16_t GraphFontScaleFor(double size);
