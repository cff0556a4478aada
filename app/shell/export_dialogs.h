// The export option dialogs: the size, proportions and resolution of
// exported graphs, opened from the options button of the graph-export file
// dialog; the save-to-Word dialog, which asks for the Word document and how
// to write into it; and a graph written as a PowerPoint slide from the
// shared library's slide template.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr int32_t kExportGraphOptionsHelpId = 575;
constexpr int32_t kExportGraphOptionsSlot = 38;
// Exported resolutions outside this range are stored as the default.
constexpr uint32_t kLowestExportResolution = 96;
constexpr uint32_t kHighestExportResolution = 9600;
constexpr uint32_t kDefaultExportResolution = 600;

// The graph's recorded size in pixels (width, height), which the graph
// window sets before its export dialog opens; their quotient is the
// proportion kept in size mode 1.
extern int32_t GraphRecordedSize[2];

// The graph export options over the owner (the file dialog whose options
// button opened it); the answer is not used by its callers.
void RunExportGraphOptionsDialog(HWND owner);
INT_PTR CALLBACK ExportGraphOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Keeps width and height of the open options dialog consistent after a
// change of the control (the width or height edit, or a mode button):
// mode 1 keeps the graph's proportions (nothing while a recorded side is
// 0), mode 2 keeps 4:3, mode 3 couples nothing. A size that is no whole
// number couples nothing; results saturate.
void CoupleExportSize(HWND dialog, int32_t controlId);

constexpr int32_t kSaveToWordHelpId = 827;
constexpr int32_t kSaveToWordSlot = 46;

// The save-to-Word dialog over the owner: the Word document (the
// application record's WordExportFile) and the three choices of
// Options.WordDocumentChoices (add to the existing document, landscape,
// date stamp). True when it ended with OK, everything stored; false on
// Cancel, with nothing stored. OK stays in the dialog for an empty path, a
// path over 260 characters, a new document over an existing file unless the
// user says Yes, and an addition to a missing document unless the user says
// Yes. Office documents need no outside run-time here, so nothing is tested
// before it opens.
bool RunSaveToWordDialog(HWND owner);
INT_PTR CALLBACK SaveToWordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The question whether to create the missing document the user chose to
// add to, with its path: Yes, No or Cancel (the message box's answer).
int32_t AskAppendToMissingDocument(HWND owner, WideView path);

// Writes the graph as a one-slide presentation at the target: the shared
// library's slide template with its picture replaced by the enhanced
// metafile `picture` and its thumbnail by the JPEG `thumbnail` (empty: the
// template's stays), through the Office library. The presentation is made
// beside the target under a name of its own and put over the target only
// when it is complete; on any failure the target is as it was and no other
// file stays. False when the library cannot be loaded (after its message),
// lacks the call, the template is missing, or writing fails.
bool ExportGraphToPowerPoint(WideView target, WideView picture, WideView thumbnail);
