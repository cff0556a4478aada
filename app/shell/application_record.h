// The program's state that the options file and the registry keep: the
// placement of the main window, the document's path, the folders, and the
// view options of the two screen modes. The options file's own record
// layout belongs to the options file; the frame reads and writes these
// fields.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

// The placement's length field when one was saved; 0 when none was.
constexpr UINT kPlacementLength = 44;

struct ApplicationRecord {
    WINDOWPLACEMENT WindowPlacement;
    bool Maximized;
    WCHAR DocumentPath[kPathCapacity + 1];
    // The document's title property; the first caption with a name fills it.
    WCHAR DocumentTitle[kNameCapacity];
    // The folder of the last document dialog: relative paths of the command
    // line are taken from it.
    WCHAR DocumentFolder[kPathCapacity + 1];
    WCHAR BackgroundPicture[kPathCapacity + 1];
    // Kept with the document: the file its data were last imported from,
    // and the expression that selects its cases.
    WCHAR ImportPath[kPathCapacity + 1];
    WCHAR CaseSelection[kNameCapacity];
};
extern ApplicationRecord AppRecord;

// 0 the normal window, 1 full screen.
extern int32_t FullScreenMode;
// The screen's resolution in percent of 96 dots per inch.
extern int32_t ScreenScalePercent;

// What each screen mode shows (index: FullScreenMode).
struct ScreenModeView {
    bool Toolbar0;
    bool Toolbar1;
    bool Navigator;
    bool StatusBar;
};
extern ScreenModeView ModeViews[2];
// Toolbar 2 per display profile (normal, high contrast) and mode.
extern bool Toolbar2Shown[2][2];
extern int32_t DisplayProfileIndex;
// How many recent files the File menu lists.
extern int32_t RecentFilesShown;
// The data window moves down after Enter (commands ID_VIEW_MOVE_DOWN_AFTER_ENTER
// and ID_VIEW_MOVE_RIGHT_AFTER_ENTER).
extern bool EnterMovesDown;
// Whether a data window was open, noted for the document writer.
extern bool DataWindowWasOpen;
// Set when no usable options file of this version was read.
extern bool FirstRun;
