// Where element style tables come from and how their colour indexes become
// colours: the graph palette (43 indexes, one palette per contrast mode),
// the four built-in colour schemes, the default tables of new graphs, the
// upgrade of tables that older versions stored, and the custom colours of
// the colour dialog. Module state of the graph formatting module, built at
// start-up; user-interface thread only.
//
// Every index is checked against the palette and every entry against the
// table: a stored table or a caller with an index out of range reads white
// or the clamped entry, never past an array.
#pragma once

#include <cstdint>

#include "app/graphs/element_style_table.h"
#include "platform/gdi.h"

// 0 normal display, 1 the system's high-contrast mode: selects the palette
// and the default table in use.
extern int32_t ContrastMode;

constexpr uint32_t kGraphPaletteColours = 43;
constexpr uint8_t kCurrentStyleVersion = 28;
constexpr uint32_t kStyleVersionEntry = 4;
using GraphPalette = COLORREF[kGraphPaletteColours];
// Per contrast mode; the options keep them.
extern GraphPalette GraphPalettes[2];
// The tables new graphs start from, per contrast mode.
extern uint8_t DefaultStyleTables[2][kElementStyleTableSize];
// The custom colours of the colour dialog, shared by every ChooseColour.
constexpr uint32_t kCustomColourCount = 16;
extern COLORREF CustomColours[kCustomColourCount];

// The standard palette; an index outside 0..41 gives white.
COLORREF GetDefaultPaletteColour(int32_t index);
void FillDefaultPalette(GraphPalette& palette);
// The colour of the index in the palette of the current contrast mode;
// an index above 42 (unsigned, so negative ones too) gives white.
COLORREF GetPaletteColour(int32_t index);
// The index of the current palette nearest to the colour: the sum of the
// byte differences plus the largest of them; the first nearest wins.
int32_t NearestPaletteIndex(COLORREF colour);
// The colour dialog, full from the start, on the custom colours; true with
// the colour chosen, false with it unchanged.
bool ChooseColour(HWND owner, COLORREF& colour);

// Built-in scheme 1..4 whole, its stored version included; another number
// is taken as 1.
void GetGraphColorScheme(int32_t scheme, uint8_t* table);
// Brings a table of an older version to the current one; a version it does
// not know (below 6, above 28) takes the default scheme of the current
// contrast mode.
void UpgradeGraphStyleRecord(uint8_t* table);
// Entry 300 (the line width of series 0) into entries 301..399.
void ApplyFirstSeriesLineWidth(uint8_t* table);

// --- The named colour schemes -------------------------------------------
//
// The schemes the user keeps under a name, and the four built-in ones under
// theirs: one list, owned here, which the options file saves and reloads
// through these calls. Names are unique ignoring case, and the list is kept
// in ascending order of names compared in the user's locale ignoring case
// (at most the first 80 characters count); every stored table has the
// current version.
constexpr uint32_t kColourSchemeNameCapacity = 81; // 80 characters
struct ColourSchemeEntry
{
    WCHAR Name[kColourSchemeNameCapacity];
    uint8_t Table[kElementStyleTableSize];
};

// Stores an upgraded copy under its name (cut to 80 characters): a new name
// at its place in the order, an existing one (equal ignoring case) keeps
// its own spelling and takes the new table. False, with the list as it
// was, when there is no memory for a new entry.
bool AddColourScheme(const ColourSchemeEntry& entry);
// Removes the entry of that name (ignoring case); false when there is none.
bool DeleteColourScheme(const WCHAR* name);
// The table of the entry of that name (ignoring case, at most
// nameCapacity units of the name read), with entries 2000..2099 cleared;
// false, with the table untouched, when there is none.
bool FindColourScheme(const WCHAR* name, uint32_t nameCapacity, uint8_t* table);
// The entry at a position counted from 0 in list order, its version entry
// set to the current one; false past the end.
bool GetColourSchemeAt(uint32_t position, ColourSchemeEntry& entry);
// The scripts' pick of a built-in scheme by its English name (index 0..3):
// the table of the list's entry of that name; false for another index or
// when the list holds no entry of the name.
bool CopyScriptColourScheme(int32_t index, uint8_t* table);
// The four built-in schemes under their interface names, each through
// AddColourScheme, so a stored entry of one of those names is overwritten;
// a scheme whose name text the interface library lacks is left out.
void RegisterBuiltInColourSchemes();
// Empties the list.
void FreeColourSchemeList();

// Both default tables, the built-in schemes, both palettes and the custom
// colours as at first start.
void ResetGraphFormattingDefaults();
// Module start-up: the Format graph dialog's start values, an empty scheme
// list, then the defaults as at first start.
void InitGraphFormatting();
