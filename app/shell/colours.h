// The colours and brushes the program's windows paint with: the sixteen
// standard colours that colour options are stored as numbers of, the
// system brushes and the button-face brush of our own, the two fixed
// colours of the rich-text window, and the cell and report colours of the
// display profile in use (DisplayProfileIndex: 0 a normal display, 1 the
// system's high-contrast mode).
//
// Standard colours: 0 black, 1 navy, 2 green, 3 teal, 4 maroon, 5 purple,
// 6 olive, 7 silver, 8 grey, 9 blue, 10 lime, 11 aqua, 12 red,
// 13 fuchsia, 14 yellow, 15 white.
//
// Every brush here belongs to this module: painting code selects them and
// never deletes them. The system brushes belong to the system; the one
// brush made here (FaceSolidBrush) is made again at every refresh, the
// previous one deleted, and deleted at exit. User-interface thread only.
#pragma once

#include "platform/types.h"

#include <cstdint>

constexpr int32_t kStandardColourCount = 16;

// The colour of the number; any other number gives black.
COLORREF GetStandardColor(int32_t index);

// Kept for the painting code; filled by the first RefreshSystemColours.
extern HBRUSH FaceBrush;
extern HBRUSH InfoBrush;
extern HBRUSH WindowBrush;
extern HBRUSH DialogBrush;
extern COLORREF FaceColour;
// A solid brush of FaceColour; null until the first refresh or when it
// could not be made.
extern HBRUSH FaceSolidBrush;
// The rich-text window: an amber class background and a pale yellow
// behind the text, both fixed.
extern HBRUSH RichTextClassBrush;
extern COLORREF RichTextBackColour;

// The profile's cell colours in the order of the options: numbers, texts,
// excluded rows, formula results, dates.
constexpr int32_t kCellColourCount = 5;
extern COLORREF CellColours[kCellColourCount];
// The profile's report colours: normal text, results, warnings, the
// background of table headings, table rules.
constexpr int32_t kReportColourCount = 5;
extern COLORREF ReportColours[kReportColourCount];

// Puts the system's window colour in windowColour and answers whether the
// system's high-contrast mode is on.
bool IsHighContrast(COLORREF& windowColour);

// Chooses the profile by the high-contrast mode, takes the system brushes
// and the face colour anew, makes FaceSolidBrush again, and, when asked,
// reloads the profile's cell and report colours and rebuilds the toolbars.
// The frame calls it with (false, false) when it is made, (true, true)
// when the system colours change and (true, false) when the theme does.
void RefreshSystemColours(bool reloadProfileColours, bool rebuildToolbars);

// The cell colours of the current profile, handed on to the data window's
// grid. Text colours 1 to 3 that equal the window colour are drawn in the
// window-text colour, so that text never vanishes into the background;
// colours 4 and 5 are kept as they are.
void LoadProfileCellColours();
// The report colours of the current profile; the normal, result and
// warning text colours follow the same rule as the cell text colours.
void LoadProfileReportColours();

// Start-up: registers the exit step that deletes FaceSolidBrush and makes
// the rich-text window's brush.
void InitColourModule();
