// The program's state that the options file and the registry keep: the
// document's path, the folders, the recent files,
// the search histories, the placement of the main window, and the two
// display colour schemes with the view options of the two screen modes.
// The options file's own record layout belongs to the options file; the
// frame reads and writes these fields. Every text is a bounded array with
// room for its terminator.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/user.h"
#include "lang/shell_ids.h"

#include <cstdint>

// The placement's length field when one was saved; 0 when none was.
constexpr UINT kPlacementLength = 44;

constexpr uint32_t kRecentFileSlots = 20;
constexpr int32_t kMaxRecentFilesShown = 20;
constexpr uint32_t kCommentsCapacity = 2048;
constexpr uint32_t kPathField = kPathCapacity + 1;

// Texts searched for and put in their place in the worksheet, most recent
// first.
constexpr uint32_t kTextHistorySlots = 16;
constexpr uint32_t kTextHistoryCapacity = 80;
struct TextHistory
{
    WCHAR Texts[kTextHistorySlots][kTextHistoryCapacity];
};

struct ApplicationRecord
{
    // The document's summary properties (author, last saved by, comments,
    // title, subject, keywords and the three file times) are not kept
    // here: the document file's DocumentProperties (app/document/
    // document_file.h) is their one copy, which the reader fills, the
    // writer stores and the caption's title fills when empty; the frame
    // reads and sets them there.
    // The folder of the last document dialog, where data files are opened
    // and saved: relative paths of the command line are taken from it.
    WCHAR DocumentFolder[kPathField];
    WCHAR CurrentGraphFolder[kPathField];
    WCHAR CurrentResultsFolder[kPathField];
    WCHAR SpareFolder[kPathField]; // only the options file keeps it
    WCHAR CurrentScriptFolder[kPathField];
    // The folders chosen in the Options dialog; empty: none chosen.
    WCHAR DefaultDataFolder[kPathField];
    WCHAR DefaultGraphFolder[kPathField];
    WCHAR DefaultResultsFolder[kPathField];
    // Slot 0 the most recent.
    WCHAR RecentFiles[kRecentFileSlots][kPathField];
    TextHistory FindHistory;
    TextHistory ReplaceHistory;
    // The user's own work folder when the program runs from a server share.
    WCHAR UserWorkFolder[kPathField];
    // The open document's full path; empty when it has no file.
    WCHAR DocumentPath[kPathField];
    // The file the data were last imported from, and the expression that
    // selects the document's cases: both kept with the document.
    WCHAR ImportedFromFile[kPathField];
    WCHAR CaseSelectionExpression[kNameCapacity];
    // The name the next recovery copy of this run is written under (a copy
    // that exists is RecoveryFileName of the recovery module).
    WCHAR RecoveryPath[kPathField];
    WCHAR BackgroundPicture[kPathField];
    WCHAR WordExportFile[kPathField];
    WCHAR FindText[kNameCapacity];
    WCHAR ReplaceText[kNameCapacity];
    // The row selection of the next data export, used once and cleared.
    WCHAR ExportSelectionExpression[kNameCapacity];
    WCHAR StatusText[kPathField];
    // The expression that names a case in reports.
    WCHAR CaseIdentificationExpression[kNameCapacity];
    WINDOWPLACEMENT WindowPlacement;
    bool Maximized;
};
// The one record: static, so it exists from the start and cannot fail to.
extern ApplicationRecord AppRecord;

// 0 the normal window, 1 full screen: the index of every per-mode option.
extern int32_t FullScreenMode;
// The screen's resolution in percent of 96 dots per inch.
extern int32_t ScreenScalePercent;

// The appearance of the main window on one kind of display: scheme 0 on a
// normal display, scheme 1 while the system's high-contrast mode is on
// (DisplayProfileIndex chooses). Cell colours are standard colour numbers,
// -1 for the grid the system's colour. The graph palette of each profile
// is the graph formatting module's (GraphPalettes, app/graphs).
constexpr uint32_t kReportColours = 5;
struct DisplayColourScheme
{
    // Both toolbar panels share one row, per screen mode.
    uint8_t SingleRowToolbars[2];
    int16_t GridColour;
    int16_t NumberColour;
    int16_t TextColour;
    int16_t ExcludedColour;
    int16_t FormulaColour;
    int16_t DateColour;
    // Normal text, results, warnings, table-heading background, rules.
    COLORREF ReportColours[kReportColours];
};
extern DisplayColourScheme DisplayColourSchemes[2];
extern int32_t DisplayProfileIndex;
// The scheme in use (an index outside 0..1 is taken as 0).
DisplayColourScheme& CurrentDisplayScheme();

// How many recent files the File menu lists, 0..20.
extern int32_t RecentFilesShown;
// The data window moves down after Enter (commands ID_VIEW_MOVE_DOWN_AFTER_ENTER
// and ID_VIEW_MOVE_RIGHT_AFTER_ENTER): the window's own setting, which
// its keys read, so that the frame and the window never disagree.
extern bool& EnterMovesDown;
// Whether a data window was open when the program last ended, noted for
// the next start and the document writer.
extern bool DataWindowWasOpen;
// Set when no usable options file of this version was read.
extern bool FirstRun;
